#pragma once

namespace zelvo::checkout {

// What a paying page does to a phone it already has; the shell keeps the phone list beside either.
enum class CheckoutKind { renew, upgrade };

}  // namespace zelvo::checkout
