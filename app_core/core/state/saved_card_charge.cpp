// Charging a saved card without ever charging twice: every attempt carries an idempotency key, held in memory and
// kept on disk per account for a day, so that a repeat after a lost answer (also after a restart) is the same charge.
#include <exception>
#include <memory>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/state/wallet_store.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/fmt.h"

namespace zelvo {
namespace {

using Json = nlohmann::json;

enum class KeptStep { read, put, forget };

// One change of the kept record, read-modify-write: the account's entry is put, removed or left, and every entry
// that no longer reads as a press (of any account) goes.
Task<void> changeKept(api::LocalStore store, std::string account, KeptStep change, std::optional<SavedCardPress> press,
                      Clock* clock, std::shared_ptr<std::optional<SavedCardPress>> after) {
  // Failures end here: an error from the store is logged and swallowed, so a charge goes on even
  // when its press could not be kept on disk.
  std::string failure;
  try {
    const Instant now = clock->now();
    std::optional<std::string> text = co_await store.read(WalletStore::kPressKey);
    Json record = Json::object();
    if (text) {
      // Parsing without exceptions turns broken text into a value that is not an object, so the
      // record then starts empty instead of failing.
      Json decoded = Json::parse(*text, nullptr, false);
      if (decoded.is_object()) record = std::move(decoded);
    }
    if (change == KeptStep::put && press) {
      record[account] = press->toKept();
    } else if (change == KeptStep::forget) {
      record.erase(account);
    }
    Json kept = Json::object();
    for (auto& [id, value] : record.items()) {
      std::optional<SavedCardPress> read = SavedCardPress::fromKept(value, now);
      if (!read) continue;
      // Set before anything is written, so the caller gets the account's press even when the write
      // fails. After a forget the entry is already gone and this stays empty.
      if (id == account) *after = read;
      kept[id] = std::move(value);
    }
    if (kept.empty()) {
      // When no entry is left the stored record itself is removed, and only if there was one.
      if (text) co_await store.remove(WalletStore::kPressKey);
    } else if (kept != record || !text) {
      co_await store.write(WalletStore::kPressKey, kept.dump());
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("wallet", "saved card: press not kept (" + failure + ")");
}

}  // namespace

// All accounts share one stored record, so each read-modify-write goes through keptPressWrites_ as
// a step of its own, and this waits for that step. The result is the account's press as it stands
// after the change, or nothing if it is absent, expired or unreadable.
Task<std::optional<SavedCardPress>> WalletStore::changeKeptPresses(std::string account, KeptChange change,
                                                                   std::optional<SavedCardPress> press) {
  auto after = std::make_shared<std::optional<SavedCardPress>>();
  const KeptStep kind = change == KeptChange::put      ? KeptStep::put
                        : change == KeptChange::forget ? KeptStep::forget
                                                       : KeptStep::read;
  Clock* clock = &this->clock();
  // The step holds copies and the shared result rather than this store, so it touches no member
  // when it runs. The clock is a bare pointer and has to outlive it.
  auto step = [store = localStore_, account = std::move(account), kind, press = std::move(press), clock, after] {
    return changeKept(store, account, kind, press, clock, after);
  };
  Future<void> done = keptPressWrites_.then("keep", std::move(step));
  co_await done;
  co_return std::move(*after);
}

// Without an account nothing goes to disk and the press lives in memory only. With one, a press is
// put and an empty value forgets the entry.
Task<void> WalletStore::keepSavedCardPress(std::optional<std::string> account, std::optional<SavedCardPress> press) {
  if (!account) co_return;
  const KeptChange change = press ? KeptChange::put : KeptChange::forget;
  co_await changeKeptPresses(std::move(*account), change, std::move(press));
}

// Hands back the pending step instead of waiting for it, and leaves the press in memory as it is.
Future<void> WalletStore::forgetKeptPress(std::string account) {
  Clock* clock = &this->clock();
  auto after = std::make_shared<std::optional<SavedCardPress>>();
  auto step = [store = localStore_, account = std::move(account), clock, after] {
    return changeKept(store, account, KeptStep::forget, std::nullopt, clock, after);
  };
  return keptPressWrites_.then("forget", std::move(step));
}

// The first card marked as default, else the first in the list; nothing when the cards are not
// loaded or there are none.
std::optional<api::ApiPaymentMethod> WalletStore::defaultSavedCard() const {
  if (!paymentMethods_ || paymentMethods_->empty()) return std::nullopt;
  for (const api::ApiPaymentMethod& card : *paymentMethods_) {
    if (card.isDefault()) return card;
  }
  return paymentMethods_->front();
}

// The amount of the charge that still waits for an answer. It is checked against the clock on each
// call, because an expired press stays in memory until the next recall drops it.
std::optional<std::int64_t> WalletStore::savedChargeUnanswered() const {
  if (!savedCardsOffered() || !savedCardPress_ || !savedCardPress_->unanswered) return std::nullopt;
  if (savedCardPress_->expired(clock().now())) return std::nullopt;
  return savedCardPress_->cents;
}

std::optional<api::ApiPaymentMethod> WalletStore::savedChargeCard() const {
  if (!savedChargeUnanswered()) return std::nullopt;
  return savedCardPress_->card;
}

// Brings the kept press back into memory. An unexpired press already there wins over the one on
// disk; an expired one is dropped first, and that alone is enough to notify.
Task<void> WalletStore::recallSavedCardPress() {
  const std::optional<std::string> account = host_.savedCardAccount();
  if (!account || savedCardsShut_) co_return;
  if (savedCardPress_ && !savedCardPress_->expired(clock().now())) co_return;
  const bool droppedExpired = savedCardPress_.has_value();
  savedCardPress_.reset();
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::optional<SavedCardPress> kept = co_await changeKeptPresses(*account, KeptChange::read, std::nullopt);
  // The read suspends, so the session may have ended or a new press may have been set meanwhile;
  // neither may be overwritten by what was read.
  if (!alive || scope_.generation() != generation || scope_.disposed() || savedCardPress_) co_return;
  if (kept) {
    savedCardPress_ = std::move(kept);
    notify(WalletChanged::Topic::savedCharge);
  } else if (droppedExpired) {
    notify(WalletChanged::Topic::savedCharge);
  }
}

api::ApiException WalletStore::otherThanUnanswered(const SavedCardPress& held) {
  return api::ApiException("charge_unanswered",
                           "Your card charge of " + Fmt::priceCents(held.cents) +
                               " has no answer yet. Try that charge again before you ask for another.",
                           false, 0);
}

// Settles which press this charge is, records it as unanswered, sends it, then sorts the answer:
// added, sent to the bank, or refused by an exception. The session's generation and account are
// taken before the first wait, so every later step can tell whether they still hold.
Task<SavedCardCharge> WalletStore::chargeSavedCard(std::int64_t cents, std::optional<api::ApiPaymentMethod> card) {
  const std::uint64_t generation = scope_.generation();
  const std::optional<std::string> account = host_.savedCardAccount();
  const AliveWatch alive = scope_.watch();
  co_await recallSavedCardPress();
  if (!alive || !scope_.stillCurrent(generation)) throw api::ApiException::sessionChanged();
  // Remembered before the default card is filled in, so only a card the caller named can clash
  // with the unanswered one. With 2000 cents unanswered, asking for 1500 throws, while 2000 with
  // no card named repeats the earlier charge on its own card.
  const bool cardAsked = card.has_value();
  if (!card) card = defaultSavedCard();
  // Until the unanswered charge is answered, the only charge there is to ask for is that one again: anything else
  // would charge what nobody asked for now, or charge twice.
  if (savedCardPress_ && savedCardPress_->unanswered &&
      (savedCardPress_->cents != cents || (cardAsked && !savedCardPress_->sameCard(card)))) {
    throw otherThanUnanswered(*savedCardPress_);
  }

  SavedCardPress press;
  if (savedCardPress_ &&
      (savedCardPress_->unanswered || (savedCardPress_->cents == cents && savedCardPress_->sameCard(card)))) {
    press = *savedCardPress_;  // a repeat: the earlier attempt, with its key
  } else {
    press.cents = cents;
    press.key = api::ApiCore::newIdempotencyKey();
    press.card = card;
    // A repeat skips this and keeps its first time, so repeating does not extend the life of the
    // key.
    press.at = clock().now();
  }
  // Marked unanswered in memory and on disk before the request leaves. If the app stops during the
  // call, the next start finds the key and the charge can be repeated under it.
  press.unanswered = true;
  savedCardPress_ = press;
  endCheckout();
  co_await keepSavedCardPress(account, press);
  if (!alive || !scope_.stillCurrent(generation)) throw api::ApiException::sessionChanged();

  std::optional<std::string> cardId;
  // Taken from the press, not from the argument, so a repeat sends the same card along with the
  // same key.
  if (press.card) cardId = press.card->id();
  std::optional<api::ApiWallet> wallet;
  // A catch block cannot co_await, so the refusal is copied out and handled below. After the try
  // exactly one of wallet and refusal is set; any other exception leaves the press unanswered.
  std::optional<api::ApiException> refusal;
  try {
    wallet = co_await service_.topUpWallet(press.cents, press.key, std::move(cardId));
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (!alive) {
    // The press stays kept as unanswered: a repeat reuses its key, so the service charges once.
    if (wallet) co_return SavedCardCharge::added;
    throw *refusal;
  }

  if (wallet) {
    // The kept entry goes even if the session has changed, since it belongs to the account that
    // paid. Memory and balance are touched only while the session is the same.
    co_await keepSavedCardPress(account, std::nullopt);
    if (alive && scope_.stillCurrent(generation)) {
      savedCardPress_.reset();
      balanceCents_ = wallet->balanceCents();
      if (walletActivity_) scope_.spawn("wallet", "activity after a card charge", loadWalletActivity());
      notify(WalletChanged::Topic::wallet);
      notify(WalletChanged::Topic::savedCharge);
    }
    co_return SavedCardCharge::added;
  }
  if (!scope_.stillCurrent(generation)) {
    // Another account's state is never touched; only what was kept for this one is settled.
    if (!refusal->isOutcomeUnknown()) co_await keepSavedCardPress(account, std::nullopt);
    throw *refusal;
  }
  if (refusal->code() == "payment_action_required" && refusal->details() && refusal->details()->is_object()) {
    const Json& details = *refusal->details();
    const auto action = details.find("action_url");
    // A missing or non-text address becomes empty, and the answer is then handled as a plain
    // refusal.
    std::string address = action != details.end() && action->is_string() ? action->get<std::string>() : "";
    if (!address.empty()) co_return co_await chargeAtBank(std::move(press), std::move(address), account, generation);
  }
  co_await savedCardRefused(std::move(press), *refusal, account);
  throw *refusal;
}

// An unknown outcome keeps the press and its key for the repeat. A definite refusal drops both, so
// the next attempt gets a fresh key, and then refreshes whatever the refusal's code shows to be
// out of date.
Task<void> WalletStore::savedCardRefused(SavedCardPress press, api::ApiException error,
                                         std::optional<std::string> account) {
  const AliveWatch alive = scope_.watch();
  if (error.isOutcomeUnknown()) {
    press.unanswered = true;
    savedCardPress_ = press;
    co_await keepSavedCardPress(account, std::move(press));
  } else {
    savedCardPress_.reset();
    co_await keepSavedCardPress(account, std::nullopt);
    if (!alive) co_return;
    if (savedCardsOff(error)) {
      shutSavedCards();
    } else if (error.code() == "no_payment_method" || error.code() == "invalid_payment_method") {
      try {
        co_await loadPaymentMethods();
      } catch (const std::exception&) {
        // the refusal is what the caller sees
      }
    } else if (error.code() == "payment_in_progress") {
      try {
        co_await loadWallet();
      } catch (const std::exception&) {
        // the refusal is what the caller sees
      }
    }
  }
  if (alive) notify(WalletChanged::Topic::savedCharge);
}

// The bank wants the customer's consent, so the charge continues on its page. Returns atBank once
// the page has opened, else bankPageShut.
Task<SavedCardCharge> WalletStore::chargeAtBank(SavedCardPress press, std::string address,
                                                std::optional<std::string> account, std::uint64_t generation) {
  // The service did answer, so other amounts and cards may be asked for again.
  press.unanswered = false;
  savedCardPress_ = press;
  const AliveWatch alive = scope_.watch();
  co_await keepSavedCardPress(account, std::nullopt);
  if (!alive) co_return SavedCardCharge::bankPageShut;
  try {
    co_await loadWallet();  // a fresh baseline: the checkout recognises the money by the balance rising
  } catch (const std::exception&) {
    // the page opens all the same
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return SavedCardCharge::bankPageShut;
  const bool atBank = co_await leaveForPage(std::move(address), true);
  if (!alive) co_return SavedCardCharge::bankPageShut;
  if (atBank) {
    // The checkout takes over from here, so the press is dropped and a later charge gets its own
    // key.
    savedCardPress_.reset();
    notify(WalletChanged::Topic::savedCharge);
    co_return SavedCardCharge::atBank;
  }
  // Answered: the same amount and card reuse its key.
  savedCardPress_ = press;
  co_await keepSavedCardPress(account, std::move(press));
  if (alive) notify(WalletChanged::Topic::savedCharge);
  co_return SavedCardCharge::bankPageShut;
}

}  // namespace zelvo
