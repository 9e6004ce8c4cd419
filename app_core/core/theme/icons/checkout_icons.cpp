#include "core/theme/icons/checkout_icons.h"

namespace zelvo::icons {

const IconSpec plusSign{{iconPath(IconPaint::stroke, "M12 5v14"), iconPath(IconPaint::stroke, "M5 12h14")}, 24, 2.0};

}  // namespace zelvo::icons
