/*
 * Defines icons for actions on a phone, with size and stroke width stated in each spec.
 */
#include "core/theme/icons/phone_action_icons.h"

namespace zelvo::icons {

using enum IconPaint;

// The second arrow is the first turned half round about (12, 12), so coordinates pair up as x and
// 24 - x.
const IconSpec expandArrows{{iconPath(stroke, "M14 4h6v6"), iconPath(stroke, "m20 4-6.5 6.5"),
                             iconPath(stroke, "M10 20H4v-6"), iconPath(stroke, "m4 20 6.5-6.5")},
                            24, 1.7};

// Large-arc and sweep flags of 1 run the arc clockwise through 315 degrees around (12, 12),
// leaving an opening for the arrowhead.
const IconSpec restartArrow{{iconPath(stroke, "M20 12a8 8 0 1 1-2.34-5.66"), iconPath(stroke, "M20 4v4.5h-4.5")},
                            24, 1.7};

const IconSpec upArrow{{iconPath(stroke, "M12 19V5"), iconPath(stroke, "m6 11 6-6 6 6")}, 24, 1.7};

const IconSpec leaveDoor{{iconPath(stroke, "M13 4H6.5A1.5 1.5 0 0 0 5 5.5v13A1.5 1.5 0 0 0 6.5 20H13"),
                          iconPath(stroke, "M10 12h10"), iconPath(stroke, "m16.5 8.5 3.5 3.5-3.5 3.5")},
                         24, 1.7};

const IconSpec moreDots{{iconCircle(IconPaint::fill, 5.5, 12, 1.6), iconCircle(IconPaint::fill, 12, 12, 1.6),
                         iconCircle(IconPaint::fill, 18.5, 12, 1.6)},
                        24, 1.7};

}  // namespace zelvo::icons
