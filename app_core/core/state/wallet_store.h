#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/app_links.h"
#include "core/api/dto/catalogue_views.h"
#include "core/api/dto/wallet_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/local_store.h"
#include "core/models/billing_term.h"
#include "core/models/checkout_phase.h"
#include "core/models/wallet_entry.h"
#include "core/state/saved_card_press.h"
#include "core/state/session_scope.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo {

class RealtimeStreams;

// What the wallet asks of the service.
class WalletService {
 public:
  virtual ~WalletService() = default;
  [[nodiscard]] virtual Task<api::ApiPaymentOptions> paymentOptions() = 0;
  [[nodiscard]] virtual Task<api::ApiWallet> wallet() = 0;
  [[nodiscard]] virtual Task<api::Page<api::ApiWalletEntry>> walletActivity() = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiInvoice>> invoices(std::optional<std::string> kind) = 0;
  // An invoice or receipt as the service's PDF.
  [[nodiscard]] virtual Task<std::vector<std::uint8_t>> invoicePdf(std::string invoiceId) = 0;
  // The payment provider's page for adding `amountCents`; empty when the answer names none.
  [[nodiscard]] virtual Task<std::string> walletCheckout(std::int64_t amountCents, bool saveCard) = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiPaymentMethod>> paymentMethods() = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiPaymentMethod>> setDefaultPaymentMethod(std::string id) = 0;
  [[nodiscard]] virtual Task<void> deletePaymentMethod(std::string id) = 0;
  // The provider's page for saving a card; empty when the answer names none.
  [[nodiscard]] virtual Task<std::string> paymentMethodSetup() = 0;
  [[nodiscard]] virtual Task<api::ApiCouponPreview> previewCoupon(std::string code, std::string plan,
                                                                  std::string term) = 0;
  // Charges a saved card (the default one without `cardId`); the answer is the wallet.
  [[nodiscard]] virtual Task<api::ApiWallet> topUpWallet(std::int64_t amountCents, std::string idempotencyKey,
                                                         std::optional<std::string> cardId) = 0;
};

// What the wallet asks of the app around it.
class WalletHost {
 public:
  virtual ~WalletHost() = default;
  // The account reaches only support: the wallet is not read.
  virtual bool supportOnly() const = 0;
  // The account a saved-card charge is kept under: the signed-in one, else the one of the client's tokens.
  virtual std::optional<std::string> savedCardAccount() const = 0;
};

// Saving a card on the provider's page: the page is open, a card was said to be added and the list is read, or the
// reads found no new card yet.
enum class CardSetupPhase { away, checking, late };

// How a saved-card charge ended: the bank's page opened to confirm it, that page could not be opened, or the money
// was added.
enum class SavedCardCharge { atBank, bankPageShut, added };

// Which part of the wallet changed.
struct WalletChanged {
  enum class Topic { wallet, activity, cards, checkout, cardSetup, savedCharge };
  Topic topic;
};

// The account's prepaid wallet: balance, the ways of paying the service offers, activity, saved cards, coupon
// previews, and the top-up on the provider's page followed by reading the balance on a fixed schedule.
class WalletStore {
 public:
  static constexpr std::chrono::seconds kAwayFor{1800};     // on the provider's page, or late
  static constexpr std::chrono::seconds kOutcomeShown{60};  // added or cancelled
  static constexpr std::chrono::seconds kCardSetupLate{60};
  // The waits between the card reads after the setup page said a card was added: 6 reads within 15 s.
  static constexpr std::chrono::seconds kCardReadDelays[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                             std::chrono::seconds(3), std::chrono::seconds(4),
                                                             std::chrono::seconds(5)};
  // The waits between the reads that follow a return from the provider's page: 8 reads within about a minute.
  static constexpr std::chrono::seconds kReadDelays[] = {std::chrono::seconds(2),  std::chrono::seconds(3),
                                                         std::chrono::seconds(5),  std::chrono::seconds(5),
                                                         std::chrono::seconds(10), std::chrono::seconds(15),
                                                         std::chrono::seconds(20)};

  WalletStore(SessionScope& scope, api::LocalStore localStore, WalletService& service, WalletHost& host,
              RealtimeStreams& realtime);
  WalletStore(const WalletStore&) = delete;
  WalletStore& operator=(const WalletStore&) = delete;

  EventStream<WalletChanged>& changes() { return changes_; }

  // ---- Wallet and payment options ------------------------------------------------------------------------------
  std::optional<std::int64_t> balanceCents() const { return balanceCents_; }
  // False once the service answered that it has no wallet.
  bool walletOffered() const { return walletOffered_; }
  // None until the activity was read once.
  const std::optional<std::vector<models::WalletEntry>>& walletActivity() const { return walletActivity_; }
  // Store purchase switches: kept as the service says, no store purchase runs on this platform.
  bool playBilling() const { return playBilling_; }
  bool msStoreBilling() const { return msStoreBilling_; }
  bool checkoutAvailable() const { return checkoutAvailable_; }
  bool checkoutOffered() const { return checkoutAvailable_; }
  // Checkout, or saved cards that are read and not empty.
  bool canAddMoney() const;

  // The payment options, then the wallet; nothing in support-only mode. Every read feeds the checkout.
  [[nodiscard]] Task<void> loadWallet();
  // The same without waiting, while a session runs; its failure is only logged.
  void loadWalletSoon();
  [[nodiscard]] Task<void> loadPaymentOptions();
  // At most 50 lines; made from the invoices where the service has no activity.
  [[nodiscard]] Task<void> loadWalletActivity();
  // The account's invoices (of one kind when given), as the service lists them.
  [[nodiscard]] Task<std::vector<api::ApiInvoice>> invoices(std::optional<std::string> kind = std::nullopt);
  [[nodiscard]] Task<std::vector<std::uint8_t>> invoicePdf(std::string invoiceId);
  // The coupon's effect on a plan and term (a term without a service id asks for a month).
  [[nodiscard]] Task<api::ApiCouponPreview> previewCoupon(std::string code, std::string planId,
                                                          models::BillingTerm term);

  // ---- Saved cards --------------------------------------------------------------------------------------------
  // Default first; none until read.
  const std::optional<std::vector<api::ApiPaymentMethod>>& paymentMethods() const { return paymentMethods_; }
  bool savedCardsShut() const { return savedCardsShut_; }
  bool cardSetupShut() const { return cardSetupShut_; }
  bool savedCardsOffered() const { return !savedCardsShut_; }
  // A refusal that means the service takes no saved cards.
  static bool savedCardsOff(const api::ApiException& error);
  [[nodiscard]] Task<std::vector<api::ApiPaymentMethod>> loadPaymentMethods();
  // The card leaves the list at once; the list is read again afterwards.
  [[nodiscard]] Task<void> removePaymentMethod(std::string id);
  [[nodiscard]] Task<std::vector<api::ApiPaymentMethod>> setDefaultPaymentMethod(std::string id);
  // Back in the foreground: saved cards and card setup are offered again.
  void savedCardsResumed();

  // ---- Saving a card on the provider's page (card_setup.cpp) ------------------------------------------------
  bool cardSetupOffered() const { return !savedCardsShut_ && !cardSetupShut_; }
  const std::optional<CardSetupPhase>& cardSetupPhase() const { return cardSetupPhase_; }
  // True when the setup page was opened. Service errors reach the caller.
  [[nodiscard]] Task<bool> startCardSetup();
  // Back in the foreground: while the page is open the cards are read again.
  void cardSetupResumed();
  // A wallet link carried the setup page's outcome.
  void cardSetupLinkedBack(api::CardsReturn result);
  void endCardSetup();

  // ---- Charging a saved card (saved_card_charge.cpp) ------------------------------------------------------------
  static constexpr const char* kPressKey = "saved_card_press";
  // Tops the wallet up from `card` (the default card without one). An attempt without a definite answer is
  // repeated exactly, with its key, by the next press; while it waits, another amount or card is refused
  // ("charge_unanswered"). Service errors reach the caller.
  [[nodiscard]] Task<SavedCardCharge> chargeSavedCard(std::int64_t cents,
                                                      std::optional<api::ApiPaymentMethod> card = std::nullopt);
  // Takes up the account's kept press; the add-money sheet calls it when it opens.
  [[nodiscard]] Task<void> recallSavedCardPress();
  // The amount of a charge still waiting for its answer: the only charge the sheet may offer until then.
  std::optional<std::int64_t> savedChargeUnanswered() const;
  std::optional<api::ApiPaymentMethod> savedChargeCard() const;
  // Removes the account's kept press (the account is forgotten on this computer).
  Future<void> forgetKeptPress(std::string account);
  // Ends when every change of the kept presses asked so far has ended.
  Future<void> keptPressWrites() const { return keptPressWrites_.idle(); }

  // ---- Top-up on the provider's page ---------------------------------------------------------------------------
  const std::optional<CheckoutPhase>& checkoutPhase() const { return checkoutPhase_; }
  std::int64_t checkoutAddedCents() const { return checkoutAddedCents_; }
  bool checkoutPaid() const { return checkoutPaid_; }
  bool checkoutAtBank() const { return checkoutAtBank_; }
  // True when the provider's page was opened; false when checkout is not offered, the page was refused or the
  // session changed meanwhile. Service errors reach the caller.
  [[nodiscard]] Task<bool> startCheckout(std::int64_t amountCents);
  // The app is in the foreground again.
  void checkoutResumed();
  // A wallet link carried the page's outcome.
  void checkoutLinkedBack(api::TopUpReturn result);
  void endCheckout();

  // Stops the checkout reads and the phase timer.
  void dispose();

 private:
  void notify(WalletChanged::Topic topic);
  // Pages the user leaves the app for are https only.
  static bool isHttpsPage(const std::string& address);
  void onSessionEnded();
  [[nodiscard]] Task<bool> openCheckout(std::int64_t amountCents);
  [[nodiscard]] Task<void> checkoutShut();
  // Opens an https page the user leaves the app for; true when the browser took it.
  [[nodiscard]] Task<bool> leaveForPage(std::string address, bool bank);
  void noticeCheckoutBalance();
  void setCheckoutPhase(CheckoutPhase phase, std::optional<std::chrono::seconds> lasts = std::nullopt);
  void readForCheckout();
  [[nodiscard]] Task<void> checkoutRead(std::size_t step, std::uint64_t generation);
  void stopCheckoutReads();
  std::vector<api::ApiPaymentMethod> holdPaymentMethods(std::vector<api::ApiPaymentMethod> cards);
  void shutSavedCards();
  void setCardSetupPhase(CardSetupPhase phase, std::optional<std::chrono::seconds> lasts = std::nullopt);
  void readForCardSetup();
  [[nodiscard]] Task<void> cardSetupRead(std::size_t step, std::uint64_t generation);
  // A card the setup did not know is listed.
  bool cardSetupLanded() const;
  void noticeCardSetup();
  std::optional<api::ApiPaymentMethod> defaultSavedCard() const;
  // Queues a change of the account's kept press (put one, forget it, or leave it and only read it); every change
  // also sweeps invalid and expired entries of all accounts. Gives the account's press after the change.
  enum class KeptChange { read, put, forget };
  [[nodiscard]] Task<std::optional<SavedCardPress>> changeKeptPresses(std::string account, KeptChange change,
                                                                      std::optional<SavedCardPress> press);
  [[nodiscard]] Task<void> keepSavedCardPress(std::optional<std::string> account,
                                              std::optional<SavedCardPress> press);
  [[nodiscard]] Task<void> savedCardRefused(SavedCardPress press, api::ApiException error,
                                            std::optional<std::string> account);
  [[nodiscard]] Task<SavedCardCharge> chargeAtBank(SavedCardPress press, std::string address,
                                                   std::optional<std::string> account, std::uint64_t generation);
  // The refusal of a charge other than the one still waiting for its answer.
  static api::ApiException otherThanUnanswered(const SavedCardPress& held);

  SessionScope& scope_;
  api::LocalStore localStore_;
  WalletService& service_;
  WalletHost& host_;
  Clock& clock() const { return scope_.clock(); }

  EventStream<WalletChanged> changes_;

  std::optional<std::int64_t> balanceCents_;
  bool walletOffered_ = true;
  std::optional<std::vector<models::WalletEntry>> walletActivity_;
  bool playBilling_ = true;
  bool msStoreBilling_ = false;
  bool checkoutAvailable_ = false;

  std::optional<std::vector<api::ApiPaymentMethod>> paymentMethods_;
  bool savedCardsShut_ = false;
  bool cardSetupShut_ = false;

  std::optional<CardSetupPhase> cardSetupPhase_;
  std::optional<std::set<std::string>> cardsBeforeSetup_;
  Timer cardSetupReadTimer_;
  Timer cardSetupPhaseTimer_;
  std::uint64_t cardSetupReadGeneration_ = 0;

  std::optional<SavedCardPress> savedCardPress_;
  SerialChain keptPressWrites_;  // counted with the scope's work

  std::optional<CheckoutPhase> checkoutPhase_;
  std::int64_t checkoutAddedCents_ = 0;
  bool checkoutPaid_ = false;
  bool checkoutAtBank_ = false;
  std::optional<std::int64_t> checkoutBaseline_;
  Timer checkoutReadTimer_;
  Timer checkoutPhaseTimer_;
  bool checkoutReading_ = false;
  std::uint64_t checkoutReadGeneration_ = 0;
  // Raised by every page opened: a browser that fails to open ends only its own checkout.
  std::uint64_t checkoutRun_ = 0;

  ScopedConnection sessionEnds_;
  std::vector<ScopedConnection> realtimeFollows_;
};

}  // namespace zelvo
