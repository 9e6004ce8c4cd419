/*
 * Registers functions that build the wallet and billing pages or start their sheets, keyed by page
 * or action. Page entries return a new widget owned by the caller, while action entries spawn a
 * task and return at once. The action entries need the widget they were called from, both to find
 * the app state and to open from. The registration has to run before these keys are looked up.
 */
#include "ui/screens/wallet/wallet_pages.h"

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/billing/billing_lists.h"
#include "ui/screens/billing/cards_screen.h"
#include "ui/screens/billing/invoice_screen.h"
#include "ui/screens/billing/subscription_list.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/screens/wallet/wallet_screen.h"
#include "ui/screens/wallet/wallet_sheet.h"

namespace zelvo::ui {

void defineWalletPages() {
  Pages::define(ActionKey::showWalletSheet, [](const PageArgs& args) {
    // `from` may be null, so it is tested before it is dereferenced. Without it, or without an app
    // state above it, the action does nothing.
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state) spawn("wallet", "wallet sheet", showWalletSheet(*args.from, args.plan, args.term), state->scope().token());
  });
  Pages::define(ActionKey::showTopUpSheet, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    // `cents` is passed on as it came: the low-balance banner sends an amount, the plain load
    // button none.
    if (state) spawn("wallet", "add money", showTopUpSheet(*args.from, args.cents), state->scope().token());
  });
  Pages::define(PageKey::wallet, [](const PageArgs&) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<WalletScreen>();
  });
  Pages::define(PageKey::subscriptions, [](const PageArgs&) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<SubscriptionsScreen>();
  });
  Pages::define(PageKey::cards, [](const PageArgs&) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<CardsScreen>();
  });
  // With a phone it is that phone's invoices (its name in the note); else the wallet's activity, opening the
  // invoice named in `invoiceId` once it is listed.
  Pages::define(PageKey::walletActivity, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    // The phone takes precedence: with both a phone and an invoice id given, the invoice id is not
    // used. A missing note becomes an empty name.
    if (!args.phoneId.empty()) return std::make_unique<InvoicesScreen>(args.phoneId, args.note.value_or(""));
    return std::make_unique<WalletActivityScreen>(args.invoiceId.empty() ? std::nullopt
                                                                         : std::optional<std::string>(args.invoiceId));
  });
  Pages::define(ActionKey::openInvoice, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state) {
      // Here the invoice is named by `code`, not by `invoiceId` as on the activity page.
      spawn("billing", "invoice page", openInvoiceWithId(*args.from, args.code, args.note.value_or("")),
            state->scope().token());
    }
  });
}

}  // namespace zelvo::ui
