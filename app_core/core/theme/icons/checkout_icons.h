#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// Marks of the checkout's money rows.
extern const IconSpec plusSign;  // a plus, stroked at 2
// The payment provider's button: a filled, squared S of three bars joined at alternate ends.
extern const IconSpec providerMark;
// Time paid for by someone else: a wrapped box with a bow.
extern const IconSpec giftBox;

}  // namespace zelvo::icons
