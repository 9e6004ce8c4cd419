/*
 * Defines the checkout marks in the same shape-list form as the shared icons.
 */
#include "core/theme/icons/checkout_icons.h"

namespace zelvo::icons {

// The grid size is spelled out because the stroke width comes after it.
const IconSpec plusSign{{iconPath(IconPaint::stroke, "M12 5v14"), iconPath(IconPaint::stroke, "M5 12h14")}, 24, 2.0};

// Bars start 6.8 apart, and each upright is 10.2 tall, reaching from the top of one bar to the
// bottom of the next (3.5 to 13.7). The radius 1.7 is half the thickness, so the ends are round.
const IconSpec providerMark{{
    iconRect(IconPaint::fill, 5, 3.5, 14, 3.4, 1.7),
    iconRect(IconPaint::fill, 5, 3.5, 3.4, 10.2, 1.7),
    iconRect(IconPaint::fill, 5, 10.3, 14, 3.4, 1.7),
    iconRect(IconPaint::fill, 15.6, 10.3, 3.4, 10.2, 1.7),
    iconRect(IconPaint::fill, 5, 17.1, 14, 3.4, 1.7),
}};

const IconSpec giftBox{{
    iconRect(IconPaint::stroke, 4, 8, 16, 4, 1),
    iconPath(IconPaint::stroke, "M5.5 12v7.5h13V12"),
    iconPath(IconPaint::stroke, "M12 8v11.5"),
    iconPath(IconPaint::stroke, "M12 8C11 5.2 7.5 4.4 7.5 6.4 7.5 7.5 9 8 12 8Z"),
    iconPath(IconPaint::stroke, "M12 8c1-2.8 4.5-3.6 4.5-1.6 0 1.1-1.5 1.6-4.5 1.6Z"),
}};

}  // namespace zelvo::icons
