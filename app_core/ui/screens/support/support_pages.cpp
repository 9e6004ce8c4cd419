#include "ui/screens/support/support_pages.h"

#include <gtkmm/widget.h>

#include "core/state/app_state.h"
#include "core/support/new_ticket_rules.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/screens/support/new_ticket_sheet.h"
#include "ui/screens/support/support_screen.h"
#include "ui/screens/support/support_tickets_screen.h"
#include "ui/screens/support/support_thread_screen.h"
#include "ui/screens/support/system_status.h"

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

// Opens the sheet prefilled from `args` (its opener, its own step once created) with `prefill`.
void startConversation(const PageArgs& args, NewTicketPrefill prefill) {
  if (!args.from) return;
  AppState* state = AppScope::read(*args.from);
  if (!state) return;
  spawn("support", "new conversation", newConversation(args.from, std::move(prefill), args.onCreated),
        state->scope().token());
}

}  // namespace

void defineSupportPages() {
  Pages::define(PageKey::support, [](const PageArgs&) { return std::make_unique<SupportScreen>(); });
  Pages::define(PageKey::supportTickets, [](const PageArgs&) { return std::make_unique<SupportTicketsScreen>(); });
  Pages::define(ActionKey::openSupportThread, openSupportThread);
  // A conversation given to the settings dialog stands over its support home.
  setSupportThreadPage([](const std::string& id) { return std::make_unique<SupportThreadScreen>(id); });
  Pages::define(ActionKey::openHelpCentre, [](const PageArgs& args) {
    if (!args.from) return;
    AppState* state = AppScope::read(*args.from);
    spawn("support", "help centre", openHelpCentre(args.from), state ? state->scope().token() : CancellationToken::none());
  });
  Pages::define(ActionKey::showNewTicketSheet, [](const PageArgs& args) {
    NewTicketPrefill prefill{.category = models::parseSupportCategory(args.category),
                             .deviceId = given(args.phoneId),
                             .invoiceId = given(args.invoiceId),
                             .subject = given(args.subject),
                             .firstLine = given(args.firstLine),
                             .attachmentNote = args.note};
    if (args.picture) prefill.attachment = *args.picture;
    startConversation(args, std::move(prefill));
  });
  // The ways in from what the person is looking at: the conversation starts already about it.
  Pages::define(ActionKey::reportDeviceProblem, [](const PageArgs& args) {
    startConversation(args, {.category = models::SupportCategory::device, .deviceId = given(args.phoneId)});
  });
  Pages::define(ActionKey::reportStreamingProblem, [](const PageArgs& args) {
    NewTicketPrefill prefill{.category = models::SupportCategory::streaming, .deviceId = given(args.phoneId)};
    if (args.picture && !args.picture->empty()) {
      prefill.attachment = *args.picture;
      prefill.attachmentNote = std::string(kStreamingScreenshotNote);
    }
    startConversation(args, std::move(prefill));
  });
  // The charge's id and its one-line label (`note`).
  Pages::define(ActionKey::reportInvoiceProblem, [](const PageArgs& args) {
    startConversation(args, {.category = models::SupportCategory::billing,
                             .invoiceId = given(args.invoiceId),
                             .subject = invoiceProblemSubject(args.note.value_or(""))});
  });
  // A top-up's id, its amount (`cents`) and its long date (`note`) when it has one.
  Pages::define(ActionKey::requestTopUpRefund, [](const PageArgs& args) {
    startConversation(args, {.category = models::SupportCategory::refund,
                             .invoiceId = given(args.invoiceId),
                             .subject = topUpRefundSubject(args.cents.value_or(0), args.note),
                             .firstLine = std::string(kTopUpRefundFirstLine)});
  });
}

}  // namespace zelvo::ui
