#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/models/checkout_phase.h"

namespace zelvo::shell {

using CheckoutPhase = zelvo::CheckoutPhase;

// What the app knows of the browser checkout under way.
struct CheckoutState {
  std::optional<CheckoutPhase> phase;
  bool bankPage = false;       // the page that opened is the bank's confirmation
  bool reportedDone = false;   // the payment page said the payment went through
  std::int64_t addedCents = 0; // set once the phase is `added`
};

// The one sentence about the checkout's phase, or none without a checkout.
std::optional<std::string> checkoutStatus(const CheckoutState& checkout);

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
