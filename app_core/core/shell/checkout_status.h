#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/models/checkout_phase.h"
#include "core/theme/icons/icon_spec.h"

namespace zelvo {
class WalletStore;
}

namespace zelvo::shell {

using CheckoutPhase = zelvo::CheckoutPhase;

// What the app knows of the browser checkout under way.
struct CheckoutState {
  std::optional<CheckoutPhase> phase;
  bool bankPage = false;       // the page that opened is the bank's confirmation
  bool reportedDone = false;   // the payment page said the payment went through
  std::int64_t addedCents = 0; // set once the phase is `added`

  bool operator==(const CheckoutState&) const = default;
};

// What the wallet knows of its checkout now.
CheckoutState checkoutStateOf(const WalletStore& wallet);

// The one sentence about the checkout's phase, or none without a checkout.
std::optional<std::string> checkoutStatus(const CheckoutState& checkout);

// The mark beside a phase's sentence: a check once added, a cross once cancelled, a clock while waiting.
const IconSpec& checkoutIcon(CheckoutPhase phase);

// Tells each phase the checkout moves to once, apart from the wait on the payment page: a rebuild with the same
// phase tells nothing.
class CheckoutAnnouncer {
 public:
  struct Announcement {
    std::string text;
    CheckoutPhase phase;
  };
  std::optional<Announcement> next(const CheckoutState& checkout);

 private:
  std::optional<CheckoutPhase> last_;
};

}  // namespace zelvo::shell
