#pragma once

namespace zelvo {

// Adding money on the payment provider's page, as far as the app can tell from the wallet's balance.
enum class CheckoutPhase { atStripe, processing, added, cancelled, late };

}  // namespace zelvo
