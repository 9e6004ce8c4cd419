#include "core/theme/icons/checkout_icons.h"

namespace zelvo::icons {

const IconSpec plusSign{{iconPath(IconPaint::stroke, "M12 5v14"), iconPath(IconPaint::stroke, "M5 12h14")}, 24, 2.0};

const IconSpec providerMark{{
    iconRect(IconPaint::fill, 5, 3.5, 14, 3.4, 1.7),
    iconRect(IconPaint::fill, 5, 3.5, 3.4, 10.2, 1.7),
    iconRect(IconPaint::fill, 5, 10.3, 14, 3.4, 1.7),
    iconRect(IconPaint::fill, 15.6, 10.3, 3.4, 10.2, 1.7),
    iconRect(IconPaint::fill, 5, 17.1, 14, 3.4, 1.7),
}};

}  // namespace zelvo::icons
