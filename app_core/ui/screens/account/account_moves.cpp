#include "ui/screens/account/account_moves.h"

#include <gtkmm/widget.h>

#include "core/state/app_state.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

std::string signOutMessage(const std::optional<std::string>& nextLabel) {
  if (nextLabel) return "Your phones keep running. " + *nextLabel + " stays signed in here, and the app moves on to it.";
  return "Your phones keep running. You will need to sign in again to reach them.";
}

Task<void> signOutThisAccount(Gtk::Widget& context) {
  WidgetWatch watch(&context);
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  std::optional<std::string> next;
  if (!state->others().empty()) next = state->others().front().label();
  // Made before the wait: GCC 12 mishandles aggregate temporaries inside a co_await expression.
  ConfirmationOptions options;
  options.destructive = true;
  auto asked = showConfirmationSheet(context, "Log out?", signOutMessage(next), "Log out", std::move(options));
  const bool confirmed = co_await asked;
  Gtk::Widget* still = watch.shown();
  if (!confirmed || !still) co_return;
  Toast::dismiss();
  // The root navigator outlives this view, which the next steps take away.
  Navigator* root = Navigator::rootOf(*still);
  if (!root) co_return;
  WidgetWatch rootWatch(root);
  const bool continued = co_await state->signOutAndContinue();
  if (continued) co_return;  // the home hook has taken the window to the next account
  if (Gtk::Widget* navigator = rootWatch.get()) {
    Pages::run(ActionKey::goToEntry, {.from = navigator});
  } else {
    debugLog("sign-out", "the window went before the entry could open");
  }
}

}  // namespace zelvo::ui
