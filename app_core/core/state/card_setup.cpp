// Saving a card on the provider's page. Success is a card the app did not know before showing up in the list, read
// a few times after the page says a card was added.
#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/launcher.h"
#include "core/state/wallet_store.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

Task<bool> WalletStore::startCardSetup() {
  if (!cardSetupOffered()) co_return false;
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // Clears an earlier setup before the new one begins, which also moves the read generation on, so
  // reads left over from it stop.
  endCardSetup();
  try {
    co_await loadPaymentMethods();
  } catch (const std::exception&) {
    // counts as no cards
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return false;
  std::string address;
  try {
    address = co_await service_.paymentMethodSetup();
  } catch (const api::ApiException& error) {
    // Only a missing route shuts card setup, and only if the same session still stands. Other
    // failures just reach the caller, who may try again.
    if (alive && error.isRouteMissing() && scope_.stillCurrent(generation)) {
      cardSetupShut_ = true;
      notify(WalletChanged::Topic::cards);
    }
    throw;
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return false;
  if (!isHttpsPage(address)) {
    debugLog("wallet", "refused a card page that is not https: " + Launcher::forLog(address));
    co_return false;
  }
  // The ids are taken before the page opens; cardSetupLanded later looks for one that is not among
  // them.
  std::set<std::string> known;
  if (paymentMethods_) {
    for (const api::ApiPaymentMethod& card : *paymentMethods_) known.insert(card.id());
  }
  cardsBeforeSetup_ = std::move(known);
  setCardSetupPhase(CardSetupPhase::away, kAwayFor);
  // Noted before the wait so that a failed opening ends only this setup. If a read or another
  // setup has moved the generation on meanwhile, that newer run is left alone.
  const std::uint64_t run = cardSetupReadGeneration_;
  const bool opened = co_await Launcher::openToReturn(std::move(address));
  if (!alive) co_return false;
  if (opened) co_return true;
  if (run == cardSetupReadGeneration_) endCardSetup();
  co_return false;
}

// The old timer is cancelled first, or the previous phase's limit could end the new phase early.
// Without a limit the phase lasts until other code moves it on, as with checking, which the chain
// of reads brings to its end.
void WalletStore::setCardSetupPhase(CardSetupPhase phase, std::optional<std::chrono::seconds> lasts) {
  cardSetupPhaseTimer_.cancel();
  cardSetupPhase_ = phase;
  if (lasts) cardSetupPhaseTimer_ = clock().startTimer(*lasts, [this] { endCardSetup(); });
  notify(WalletChanged::Topic::cardSetup);
}

// Coming back to the app proves nothing about a card, so the list is read once and the phase stays
// away.
void WalletStore::cardSetupResumed() {
  if (cardSetupPhase_ != CardSetupPhase::away) return;
  scope_.spawn("wallet", "cards after the setup page", loadPaymentMethods());
}

void WalletStore::cardSetupLinkedBack(api::CardsReturn result) {
  if (!cardSetupPhase_) return;
  if (result == api::CardsReturn::cancelled) {
    endCardSetup();
  } else if (cardSetupPhase_ == CardSetupPhase::away) {
    readForCardSetup();
  }
}

void WalletStore::readForCardSetup() {
  setCardSetupPhase(CardSetupPhase::checking);
  const std::uint64_t generation = ++cardSetupReadGeneration_;
  scope_.spawn("wallet", "card setup read", cardSetupRead(0, generation));
}

// Reads at once, then once more after each entry of kCardReadDelays: with three entries, steps 0
// to 3 would make four reads, and the last one moves the phase to late.
Task<void> WalletStore::cardSetupRead(std::size_t step, std::uint64_t generation) {
  const AliveWatch alive = scope_.watch();
  try {
    co_await loadPaymentMethods();  // may end the setup itself
  } catch (const std::exception&) {
    // counts as no cards
  }
  // The generation differs when endCardSetup or a newer read ran during the load; going on would
  // start a timer for a setup that is over.
  if (!alive || cardSetupReadGeneration_ != generation || scope_.disposed() || !cardSetupPhase_) co_return;
  if (step < std::size(kCardReadDelays)) {
    cardSetupReadTimer_ = clock().startTimer(kCardReadDelays[step], [this, step, generation] {
      scope_.spawn("wallet", "card setup read", cardSetupRead(step + 1, generation));
    });
    co_return;
  }
  setCardSetupPhase(CardSetupPhase::late, kCardSetupLate);
}

// Compares ids, not the number of cards: with a known before, a and b now is a success, while a
// alone or an empty list is not.
bool WalletStore::cardSetupLanded() const {
  if (!cardsBeforeSetup_ || !paymentMethods_) return false;
  for (const api::ApiPaymentMethod& card : *paymentMethods_) {
    if (!cardsBeforeSetup_->contains(card.id())) return true;
  }
  return false;
}

void WalletStore::noticeCardSetup() {
  // The away phase is left out, so a new card does not end the setup before the page has linked
  // back.
  if ((cardSetupPhase_ == CardSetupPhase::checking || cardSetupPhase_ == CardSetupPhase::late) && cardSetupLanded()) {
    endCardSetup();
  }
}

// May be called with no setup running; listeners hear of it only if there was one. Cancelling the
// timers cannot stop a read already waiting for its answer, so the generation moves on as well.
void WalletStore::endCardSetup() {
  const bool running = cardSetupPhase_.has_value();
  ++cardSetupReadGeneration_;
  cardSetupReadTimer_.cancel();
  cardSetupPhaseTimer_.cancel();
  cardsBeforeSetup_.reset();
  cardSetupPhase_.reset();
  if (running) notify(WalletChanged::Topic::cardSetup);
}

}  // namespace zelvo
