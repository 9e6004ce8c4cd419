/*
 * Words the state of a checkout, picks its icon and decides when a change is worth announcing.
 * checkoutStateOf takes a snapshot of the wallet, checkoutStatus turns it into a sentence, and
 * CheckoutAnnouncer passes that sentence on once per change of phase.
 */
#include "core/shell/checkout_status.h"

#include "core/state/wallet_store.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/fmt.h"

namespace zelvo::shell {

std::optional<std::string> checkoutStatus(const CheckoutState& checkout) {
  if (!checkout.phase) return std::nullopt;
  switch (*checkout.phase) {
    case CheckoutPhase::atStripe:
      if (checkout.bankPage) return "Confirm with your bank on the page that opened. Your balance updates after that.";
      return "Finish paying on the Stripe page. Your balance updates after that.";
    case CheckoutPhase::added:
      return Fmt::priceCents(checkout.addedCents) + " added to your balance.";
    case CheckoutPhase::cancelled:
      return "Payment cancelled. Nothing was charged.";
    case CheckoutPhase::processing:
    case CheckoutPhase::late:
      // The bank wording is tested first, so it wins even when the payment has been reported done.
      if (checkout.bankPage) return "If your bank approved it, it shows in your balance in a moment.";
      if (checkout.reportedDone) return "We've got your payment. It shows in your balance in a moment.";
      return "If you paid, it shows in your balance in a moment.";
  }
  return std::nullopt;
}

CheckoutState checkoutStateOf(const WalletStore& wallet) {
  return {.phase = wallet.checkoutPhase(),
          .bankPage = wallet.checkoutAtBank(),
          .reportedDone = wallet.checkoutPaid(),
          .addedCents = wallet.checkoutAddedCents()};
}

const IconSpec& checkoutIcon(CheckoutPhase phase) {
  if (phase == CheckoutPhase::added) return icons::checkMark;
  if (phase == CheckoutPhase::cancelled) return icons::closeCross;
  // The phases still waiting for an outcome share the clock.
  return icons::clock;
}

std::optional<CheckoutAnnouncer::Announcement> CheckoutAnnouncer::next(const CheckoutState& checkout) {
  // Only the phase is compared, so a change of bankPage or reportedDone within one phase announces
  // nothing.
  if (checkout.phase == last_) return std::nullopt;
  // Remembered before the silent cases return, so that coming back to a phase after a cleared
  // checkout or the Stripe page counts as a change again.
  last_ = checkout.phase;
  auto text = checkoutStatus(checkout);
  if (!text || checkout.phase == CheckoutPhase::atStripe) return std::nullopt;
  // Reading the phase is sound here, since checkoutStatus gives no text without one.
  return Announcement{std::move(*text), *checkout.phase};
}

}  // namespace zelvo::shell
