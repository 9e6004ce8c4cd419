/*
 * Defines the chevrons, check mark, plan icons, sharing signs, close cross and eyes. Shapes are
 * listed in painting order, and specs without explicit numbers take size 24 and stroke 1.7 from
 * IconSpec. Identity is the constant's address, so pass these by reference where a variant is
 * looked up.
 */
#include "core/theme/icons/kit_icons.h"

namespace zelvo::icons {

using enum IconPaint;

const IconSpec chevronRight{{iconPath(stroke, "m9 5 7 7-7 7")}};
const IconSpec chevronLeft{{iconPath(stroke, "M15 5l-7 7 7 7")}};
const IconSpec checkMark{{iconPath(stroke, "m5 12.5 5 5L19.5 8")}, 24, 2.0};

const IconSpec planGamepad{{
    iconPath(stroke,
             "M7.5 7h9a5 5 0 0 1 4.9 6l-.9 4.2a2.4 2.4 0 0 1-4.3 1L14.6 16H9.4l-1.6 2.2a2.4 2.4 0 0 1-4.3-1L2.6 13A5 5 "
             "0 0 1 7.5 7Z"),
    iconPath(stroke, "M7 10.5v3"),
    iconPath(stroke, "M5.5 12h3"),
    iconCircle(fill, 15.5, 11, 0.9),
    iconCircle(fill, 17.8, 13, 0.9),
}};
const IconSpec planBolt{{iconPath(stroke, "M13.6 2.8 5.4 13.3h6.1l-1.1 7.9 8.2-10.5h-6.1l1.1-7.9Z")}};
const IconSpec planSparkles{{
    iconPath(stroke, "M12 3.5c.9 4.2 2.3 5.6 6.5 6.5-4.2.9-5.6 2.3-6.5 6.5-.9-4.2-2.3-5.6-6.5-6.5 4.2-.9 5.6-2.3 6.5-6.5Z"),
    iconPath(stroke, "M18.5 16.5c.4 1.7 1 2.3 2.7 2.7-1.7.4-2.3 1-2.7 2.7-.4-1.7-1-2.3-2.7-2.7 1.7-.4 2.3-1 2.7-2.7Z"),
}};
// The first arc sets the large-arc flag, so it takes the long way round from (16.7, 10) to (9, 20)
// and forms the cloud's main bulge.
const IconSpec planCloud{{iconPath(stroke, "M18 10h-1.3A8 8 0 1 0 9 20h9a5 5 0 0 0 0-10Z")}};

const IconSpec shareOut{{
    iconCircle(stroke, 9, 8, 3.2),
    iconPath(stroke, "M3 20a6 6 0 0 1 12 0"),
    iconPath(stroke, "M15.5 12.5h6"),
    iconPath(stroke, "M19 10l2.5 2.5L19 15"),
}};
// The person is shareOut's moved 6 units right, from x = 9 to 15, which frees the left side for
// the arrow; it points right in both signs.
const IconSpec shareIn{{
    iconCircle(stroke, 15, 8, 3.2),
    iconPath(stroke, "M9 20a6 6 0 0 1 12 0"),
    iconPath(stroke, "M2.5 12.5h6"),
    iconPath(stroke, "M6 10l2.5 2.5L6 15"),
}};

namespace {
// Shared so that the open and the crossed-out eye keep the same outline when one replaces the
// other.
constexpr const char* kEyeOutline = "M2.5 12C5 7.7 8.4 5.5 12 5.5s7 2.2 9.5 6.5C19 16.3 15.6 18.5 12 18.5S5 16.3 2.5 12Z";
}

const IconSpec closeCross{{iconPath(stroke, "m6.5 6.5 11 11"), iconPath(stroke, "m17.5 6.5-11 11")}, 24, 1.8};

const IconSpec eye{{iconPath(stroke, kEyeOutline), iconCircle(stroke, 12, 12, 3)}, 24, 1.7};

const IconSpec eyeSlashed{{iconPath(stroke, kEyeOutline), iconCircle(stroke, 12, 12, 3), iconPath(stroke, "M4.5 3.5 19.5 20.5")},
                          24, 1.7};

}  // namespace zelvo::icons
