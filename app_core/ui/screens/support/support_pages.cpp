#include "ui/screens/support/support_pages.h"

#include <gtkmm/widget.h>

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/support/new_ticket_sheet.h"

namespace zelvo::ui {
namespace {

std::optional<std::string> given(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The sheet, then what its opener does with the new conversation: its own step, else the conversation itself.
Task<void> newConversation(Gtk::Widget* from, NewTicketPrefill prefill,
                           std::function<void(const std::string&)> onCreated) {
  WidgetWatch watch(from);
  const std::optional<std::string> id = co_await showNewTicketSheet(from, std::move(prefill));
  if (!id) co_return;
  if (onCreated) {
    onCreated(*id);
  } else if (Gtk::Widget* still = watch.get()) {
    Pages::run(ActionKey::openSupportThread, {.from = still, .code = *id});
  }
}

}  // namespace

void defineSupportPages() {
  Pages::define(ActionKey::showNewTicketSheet, [](const PageArgs& args) {
    if (!args.from) return;
    AppState* state = AppScope::read(*args.from);
    if (!state) return;
    NewTicketPrefill prefill{.category = models::parseSupportCategory(args.category),
                             .deviceId = given(args.phoneId),
                             .invoiceId = given(args.invoiceId),
                             .subject = given(args.subject),
                             .firstLine = given(args.firstLine),
                             .attachmentNote = args.note};
    if (args.picture) prefill.attachment = *args.picture;
    spawn("support", "new conversation", newConversation(args.from, std::move(prefill), args.onCreated),
          state->scope().token());
  });
}

}  // namespace zelvo::ui
