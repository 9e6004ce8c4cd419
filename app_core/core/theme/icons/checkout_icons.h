#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// Marks of the checkout's money rows.
extern const IconSpec plusSign;  // a plus, stroked at 2

}  // namespace zelvo::icons
