// The wallet: balance, payment options, activity, saved cards and coupon previews.
#include "core/state/wallet_store.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/inert_adapters.h"
#include "core/state/realtime_effects.h"
#include "core/state/realtime_streams.h"
#include "core/state/wallet_rows.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"

namespace zelvo {

// The scope, service, host and streams come in as references, and the first three are kept that
// way, so they must outlive the store. The listeners capture `this`; their connections are
// members, which ties the listening to the store's own life.
WalletStore::WalletStore(SessionScope& scope, api::LocalStore localStore, WalletService& service, WalletHost& host,
                         RealtimeStreams& realtime)
    : scope_(scope),
      localStore_(std::move(localStore)),
      service_(service),
      host_(host),
      keptPressWrites_("saved card", &scope.work()) {
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); });
  // Money moved on the service: every billing event, and the notifications about payments and the wallet.
  realtimeFollows_.push_back(realtime.billing().listen([this](const api::BillingEvent&) { loadWalletSoon(); }));
  realtimeFollows_.push_back(realtime.notifications().listen([this](const api::NotificationEvent& event) {
    if (reloadsFor(event).wallet) loadWalletSoon();
  }));
}

// After the scope is disposed no change is announced, so work that finishes late does not reach
// the listeners.
void WalletStore::notify(WalletChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(WalletChanged{topic});
}

void WalletStore::loadWalletSoon() {
  if (!scope_.signedIn() || scope_.disposed()) return;
  scope_.spawn("wallet", "reload", loadWallet());
}

// Clears what belongs to the ended session. The two shut flags record refusals met during that
// session, so they fall back to false and the next account's cards are asked for afresh.
void WalletStore::onSessionEnded() {
  endCheckout();
  endCardSetup();
  // The kept press stays for the account's return; the account's forgetting removes it.
  if (savedCardPress_) {
    savedCardPress_.reset();
    notify(WalletChanged::Topic::savedCharge);
  }
  StripeSheet::resetCustomer();
  // Worked out before the resets below, which would wipe the evidence that there was anything to
  // clear.
  const bool changed = paymentMethods_ || savedCardsShut_ || cardSetupShut_;
  paymentMethods_.reset();
  savedCardsShut_ = false;
  cardSetupShut_ = false;
  if (changed) notify(WalletChanged::Topic::cards);
}

void WalletStore::dispose() {
  stopCheckoutReads();
  checkoutPhaseTimer_.cancel();
  // Cancelling the timer stops only a read that has not started. A read already waiting for its
  // answer carries the generation it began with, and raising the number makes that one outdated.
  ++cardSetupReadGeneration_;
  cardSetupReadTimer_.cancel();
  cardSetupPhaseTimer_.cancel();
}

// Cards that were not read yet count as none here, so without checkout this stays false until a
// list with at least one card is held.
bool WalletStore::canAddMoney() const {
  return checkoutOffered() || (!savedCardsShut_ && paymentMethods_ && !paymentMethods_->empty());
}

// The refusal comes in two forms: the service names it with its own code, or it does not know the
// route at all.
bool WalletStore::savedCardsOff(const api::ApiException& error) {
  return error.code() == "card_payments_disabled" || error.isRouteMissing();
}

// ---- Wallet and payment options ------------------------------------------------------------------------------------

Task<void> WalletStore::loadPaymentOptions() {
  // Taken before the first wait, because the store may be gone when the answer arrives. `alive` is
  // then tested first, before any member such as scope_ is touched.
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiPaymentOptions> options;
  try {
    options = co_await service_.paymentOptions();
  } catch (const api::ApiException& error) {
    // A missing route is no failure: the options stay empty, the switches keep their present
    // values and the change is still announced. Other errors reach the caller.
    if (!error.isRouteMissing()) throw;
  }
  if (!alive || scope_.disposed()) co_return;
  if (options) {
    playBilling_ = options->play();
    msStoreBilling_ = options->msStore();
    checkoutAvailable_ = options->checkout();
  }
  notify(WalletChanged::Topic::wallet);
}

// Reads the options first and the wallet second, so that switches named in the wallet answer win
// over those from the options. Activity is read again only if it was read before; otherwise it
// waits until someone asks for it.
Task<void> WalletStore::loadWallet() {
  if (host_.supportOnly()) co_return;
  const AliveWatch alive = scope_.watch();
  try {
    co_await loadPaymentOptions();
  } catch (const std::exception&) {
    // the wallet is read all the same
  }
  if (!alive) co_return;
  // Taken after the options read, so it guards the wallet read alone: an answer that arrives after
  // the session changed is dropped.
  const std::uint64_t generation = scope_.generation();
  std::optional<api::ApiWallet> wallet;
  try {
    wallet = co_await service_.wallet();
  } catch (const api::ApiException& error) {
    if (!error.isRouteMissing()) throw;
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // Still empty only when the route is missing, which is taken as the service having no wallet.
  if (!wallet) {
    walletOffered_ = false;
    notify(WalletChanged::Topic::wallet);
    co_return;
  }
  balanceCents_ = wallet->balanceCents();
  walletOffered_ = true;
  const api::Json& answer = wallet->json();
  // A key absent from the answer must not overwrite what the payment options said, hence the check
  // before each switch.
  if (answer.contains("play_enabled")) playBilling_ = wallet->playEnabled();
  if (answer.contains("msstore_enabled")) msStoreBilling_ = wallet->msStoreEnabled();
  // Takes no argument, so the new balance has to be stored before this call.
  noticeCheckoutBalance();
  // No store's own billing runs on this platform.
  if (walletActivity_) scope_.spawn("wallet", "activity", loadWalletActivity());
  notify(WalletChanged::Topic::wallet);
}

Task<void> WalletStore::loadWalletActivity() {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // Unset means that the service has no activity route, and the rows are then made from invoices.
  // An empty activity list is a set value and is kept as the answer.
  std::optional<std::vector<models::WalletEntry>> rows;
  try {
    api::Page<api::ApiWalletEntry> page = co_await service_.walletActivity();
    // Tested before clock(), which reaches through the store's scope.
    if (!alive) co_return;
    rows = walletRowsOf(page.items, clock().now());
  } catch (const api::ApiException& error) {
    if (!error.isRouteMissing()) throw;
  }
  // The service asked through went with the store.
  if (!alive) co_return;
  if (!rows) rows = walletRowsFromInvoices(co_await service_.invoices(std::nullopt), clock().now());
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  walletActivity_ = std::move(rows);
  notify(WalletChanged::Topic::activity);
}

Task<std::vector<api::ApiInvoice>> WalletStore::invoices(std::optional<std::string> kind) {
  co_return co_await service_.invoices(std::move(kind));
}

Task<std::vector<std::uint8_t>> WalletStore::invoicePdf(std::string invoiceId) {
  co_return co_await service_.invoicePdf(std::move(invoiceId));
}

Task<api::ApiCouponPreview> WalletStore::previewCoupon(std::string code, std::string planId,
                                                       models::BillingTerm term) {
  const std::string termId(term.apiId().value_or("month"));
  co_return co_await service_.previewCoupon(std::string(trimWhitespace(code)), std::move(planId), termId);
}

// ---- Saved cards ---------------------------------------------------------------------------------------------------

std::vector<api::ApiPaymentMethod> WalletStore::holdPaymentMethods(std::vector<api::ApiPaymentMethod> cards) {
  // Brings the default card to the front and leaves the others in order: A, B (default), C becomes
  // B, A, C.
  std::stable_partition(cards.begin(), cards.end(), [](const api::ApiPaymentMethod& card) { return card.isDefault(); });
  paymentMethods_ = cards;
  // Comes after the new list is stored, since a finished card setup is recognised by a card in
  // that list.
  noticeCardSetup();
  notify(WalletChanged::Topic::cards);
  return cards;
}

void WalletStore::shutSavedCards() {
  savedCardsShut_ = true;
  // An empty list rather than an unset one: the cards count as read, and there are none.
  paymentMethods_.emplace();
  notify(WalletChanged::Topic::cards);
}

Task<std::vector<api::ApiPaymentMethod>> WalletStore::loadPaymentMethods() {
  // Once shut, the service is not asked again until savedCardsResumed lifts the flag or the
  // session ends.
  if (savedCardsShut_) {
    paymentMethods_.emplace();
    co_return std::vector<api::ApiPaymentMethod>{};
  }
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::optional<std::vector<api::ApiPaymentMethod>> cards;
  try {
    cards = co_await service_.paymentMethods();
  } catch (const api::ApiException& error) {
    if (!error.isRouteMissing()) throw;
  }
  // After a session change the caller still gets the cards that were read, but the store does not
  // keep them for the new session.
  if (!alive || !scope_.stillCurrent(generation)) co_return cards.value_or(std::vector<api::ApiPaymentMethod>{});
  if (!cards) {
    shutSavedCards();
    co_return std::vector<api::ApiPaymentMethod>{};
  }
  co_return holdPaymentMethods(std::move(*cards));
}

// The service deletes first, so if it refuses, the error reaches the caller and the held list is
// unchanged. A failure of the later read is swallowed, because the card is already gone.
Task<void> WalletStore::removePaymentMethod(std::string id) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await service_.deletePaymentMethod(id);
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  if (paymentMethods_) {
    std::erase_if(*paymentMethods_, [&id](const api::ApiPaymentMethod& card) { return card.id() == id; });
    notify(WalletChanged::Topic::cards);
  }
  try {
    co_await loadPaymentMethods();
  } catch (const std::exception&) {
    // the shorter list stays
  }
}

Task<std::vector<api::ApiPaymentMethod>> WalletStore::setDefaultPaymentMethod(std::string id) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiPaymentMethod> cards = co_await service_.setDefaultPaymentMethod(std::move(id));
  if (!alive || !scope_.stillCurrent(generation)) co_return cards;
  // The answer is already the full new list, so no second read is needed.
  co_return holdPaymentMethods(std::move(cards));
}

// Unsetting the list makes it count as unread, not as empty. At most one change is announced,
// since the cards topic covers card setup too, and none when nothing was shut.
void WalletStore::savedCardsResumed() {
  const bool setupWasShut = cardSetupShut_;
  cardSetupShut_ = false;
  if (savedCardsShut_) {
    savedCardsShut_ = false;
    paymentMethods_.reset();
    notify(WalletChanged::Topic::cards);
  } else if (setupWasShut) {
    notify(WalletChanged::Topic::cards);
  }
}

}  // namespace zelvo
