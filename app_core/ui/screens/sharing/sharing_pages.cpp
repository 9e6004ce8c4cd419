/*
 * Registers what three action keys open: the sharing screen of a phone, the hand-over sheet for
 * one phone, and the one for several. Each handler starts from the widget in its arguments and
 * does nothing without it. The two sheet handlers also need the app state, since they spawn a
 * coroutine under its scope's token; that coroutine waits for the sheet and then calls the
 * opener's callback if offers went out.
 */
#include "ui/screens/sharing/sharing_pages.h"

#include <functional>

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/sharing/sharing_screen.h"
#include "ui/screens/sharing/transfer_sheet.h"

namespace zelvo::ui {

namespace {

// `onOpen` runs once offers went out (the menu over several phones leaves its selection then).
Task<void> transferThen(Task<bool> sheet, std::function<void()> onOffered) {
  // The callback is held as a parameter of the coroutine, so it outlives the page arguments, which
  // are only borrowed by the handler.
  const bool offered = co_await std::move(sheet);
  if (offered && onOffered) onOffered();
}

}  // namespace

void defineSharingPages() {
  Pages::define(ActionKey::showSharing, [](const PageArgs& args) {
    if (args.from) pushScreen(*args.from, std::make_unique<SharingScreen>(args.phoneId));
  });
  Pages::define(ActionKey::showTransferSheet, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    spawn("transfer", "transfer sheet", transferThen(showTransferSheet(*args.from, args.phoneId), args.onOpen),
          state->scope().token());
  });
  Pages::define(ActionKey::showTransferDevicesSheet, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    spawn("transfer", "transfer sheet",
          transferThen(showTransferDevicesSheet(*args.from, args.phoneIds, args.note), args.onOpen),
          state->scope().token());
  });
}

}  // namespace zelvo::ui
