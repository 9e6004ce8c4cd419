// Adding money on the payment provider's page. The app cannot watch the payment: it learns the outcome from links
// back, from coming back to the foreground and above all from the balance rising, read on a fixed schedule.
#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/launcher.h"
#include "core/state/wallet_store.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

bool WalletStore::isHttpsPage(const std::string& address) {
  const std::optional<std::string> target = Launcher::launchable(address);
  // Six characters are needed to hold "https:" with its colon; for a plain http address the first
  // six are "http:/" and fail the comparison.
  if (!target || target->size() < 6) return false;
  std::string scheme = target->substr(0, 6);
  // Lowers ASCII letters only, without the locale, so "HTTPS:" passes too.
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme == "https:";
}

Task<bool> WalletStore::startCheckout(std::int64_t amountCents) {
  if (!checkoutOffered()) co_return false;
  co_return co_await openCheckout(amountCents);
}

Task<bool> WalletStore::openCheckout(std::int64_t amountCents) {
  // The two guards answer different questions: the watch whether this object may still be touched,
  // the generation whether the same session is running. The watch has to be tested first, because
  // the other test reads scope_.
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  endCheckout();
  try {
    co_await loadWallet();  // a fresh balance to measure the top-up from
  } catch (const std::exception&) {
    // the page opens all the same
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return false;
  std::string address;
  std::exception_ptr refused;
  bool unavailable = false;
  try {
    address = co_await service_.walletCheckout(amountCents, savedCardsOffered());
  } catch (const api::ApiException& error) {
    unavailable = error.status() == 503 && error.code() == "checkout_unavailable";
    // Kept for later because C++ allows no co_await inside a handler. The refusal is rethrown once
    // checkoutShut() has run, so the caller still learns of it.
    refused = std::current_exception();
  }
  if (unavailable && alive) co_await checkoutShut();
  if (refused) std::rethrow_exception(refused);
  if (!alive || !scope_.stillCurrent(generation)) co_return false;
  co_return co_await leaveForPage(std::move(address), false);
}

Task<void> WalletStore::checkoutShut() {
  const AliveWatch alive = scope_.watch();
  try {
    co_await loadPaymentOptions();
  } catch (const std::exception&) {
    // checkout goes off all the same
  }
  if (!alive || scope_.disposed()) co_return;
  // Cleared after the options were read again, so checkout ends up off whatever that read left
  // here.
  checkoutAvailable_ = false;
  notify(WalletChanged::Topic::wallet);
}

Task<bool> WalletStore::leaveForPage(std::string address, bool bank) {
  if (!isHttpsPage(address)) {
    debugLog("wallet", "refused a payment page that is not https: " + Launcher::forLog(address));
    co_return false;
  }
  // May be empty when no balance was loaded; noticeCheckoutBalance() then takes the first balance
  // it sees as the starting point.
  checkoutBaseline_ = balanceCents_;
  checkoutAtBank_ = bank;
  // Set before the page opens, so a return to the app while the launcher is still pending finds a
  // checkout to resume.
  setCheckoutPhase(CheckoutPhase::atStripe, kAwayFor);
  const std::uint64_t run = ++checkoutRun_;
  const AliveWatch alive = scope_.watch();
  const bool opened = co_await Launcher::openToReturn(std::move(address));
  if (!alive) co_return false;
  if (opened) co_return true;
  // Another page may have been started while this one was opening. If run 3 fails after run 4
  // began, the numbers differ and the newer checkout is left alone.
  if (run == checkoutRun_) endCheckout();
  co_return false;
}

void WalletStore::setCheckoutPhase(CheckoutPhase phase, std::optional<std::chrono::seconds> lasts) {
  // The previous phase's timer would otherwise end the new phase early. A phase given no duration
  // runs until something else moves it on.
  checkoutPhaseTimer_.cancel();
  checkoutPhase_ = phase;
  if (lasts) checkoutPhaseTimer_ = clock().startTimer(*lasts, [this] { endCheckout(); });
  notify(WalletChanged::Topic::checkout);
}

void WalletStore::checkoutResumed() {
  if (checkoutPhase_ == CheckoutPhase::atStripe) {
    setCheckoutPhase(CheckoutPhase::processing);
    readForCheckout();
  } else if (checkoutPhase_ == CheckoutPhase::late) {
    readForCheckout();
  }
}

void WalletStore::checkoutLinkedBack(api::TopUpReturn result) {
  if (checkoutPhase_ != CheckoutPhase::atStripe && checkoutPhase_ != CheckoutPhase::processing &&
      checkoutPhase_ != CheckoutPhase::late) {
    return;
  }
  switch (result) {
    case api::TopUpReturn::done:
      checkoutPaid_ = true;
      if (checkoutPhase_ == CheckoutPhase::processing) {
        // The phase does not change here, so the paid mark needs an event of its own.
        notify(WalletChanged::Topic::checkout);
      } else {
        checkoutResumed();
      }
      break;
    case api::TopUpReturn::back:
      break;
    case api::TopUpReturn::cancelled:
      // Clears the reads and the baseline first, since the next line only sets a phase to show and
      // would leave them in place.
      endCheckout();
      setCheckoutPhase(CheckoutPhase::cancelled, kOutcomeShown);
      break;
    case api::TopUpReturn::bank:
      checkoutResumed();
      break;
  }
}

void WalletStore::readForCheckout() {
  if (checkoutReading_) return;  // one schedule however often the app comes back
  checkoutReading_ = true;
  const std::uint64_t generation = ++checkoutReadGeneration_;
  scope_.spawn("wallet", "checkout read", checkoutRead(0, generation));
}

Task<void> WalletStore::checkoutRead(std::size_t step, std::uint64_t generation) {
  const AliveWatch alive = scope_.watch();
  try {
    co_await loadWallet();
  } catch (const std::exception&) {
    // the schedule goes on
  }
  // stopCheckoutReads() may have run during the read, for instance because the balance rose. The
  // generation then differs, and this task must neither set another timer nor move the checkout to
  // late.
  if (!alive || checkoutReadGeneration_ != generation || scope_.disposed()) co_return;
  // With n delays there are n + 1 reads: step 0 at once, then one after each delay. When the last
  // brings no rise, the checkout turns late.
  if (step < std::size(kReadDelays)) {
    checkoutReadTimer_ = clock().startTimer(kReadDelays[step], [this, step, generation] {
      scope_.spawn("wallet", "checkout read", checkoutRead(step + 1, generation));
    });
    co_return;
  }
  checkoutReading_ = false;
  setCheckoutPhase(CheckoutPhase::late, kAwayFor);
}

void WalletStore::noticeCheckoutBalance() {
  if (checkoutPhase_ != CheckoutPhase::atStripe && checkoutPhase_ != CheckoutPhase::processing &&
      checkoutPhase_ != CheckoutPhase::late) {
    return;
  }
  if (!balanceCents_) return;
  if (!checkoutBaseline_) checkoutBaseline_ = balanceCents_;
  if (*balanceCents_ > *checkoutBaseline_) {
    // From a baseline of 500, a balance of 1500 reports 1000 added. Had a charge first brought it
    // to 300, the baseline would follow, and a later 1300 would still report 1000.
    checkoutAddedCents_ = *balanceCents_ - *checkoutBaseline_;
    stopCheckoutReads();
    setCheckoutPhase(CheckoutPhase::added, kOutcomeShown);
    // A card saved on the page is listed.
    if (savedCardsOffered()) scope_.spawn("wallet", "cards after top-up", loadPaymentMethods());
  } else if (*balanceCents_ < *checkoutBaseline_) {
    checkoutBaseline_ = balanceCents_;  // a charge meanwhile: a later rise counts from here
  }
}

void WalletStore::stopCheckoutReads() {
  // The new number stops a read in flight, cancelling the timer stops one still waiting, and the
  // cleared flag lets readForCheckout() start afresh.
  ++checkoutReadGeneration_;
  checkoutReadTimer_.cancel();
  checkoutReading_ = false;
}

void WalletStore::endCheckout() {
  // Noted before the phase is cleared, so ending when no checkout is running sends no event.
  const bool running = checkoutPhase_.has_value();
  stopCheckoutReads();
  checkoutPhaseTimer_.cancel();
  checkoutBaseline_.reset();
  checkoutPaid_ = false;
  checkoutAtBank_ = false;
  checkoutPhase_.reset();
  if (running) notify(WalletChanged::Topic::checkout);
}

}  // namespace zelvo
