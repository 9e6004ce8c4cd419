/*
 * Defines toolbar icons for lists and a ringed question mark, combining stroked outlines with
 * filled dots on the 24-unit grid.
 */
#include "core/theme/icons/list_icons.h"

namespace zelvo::icons {

using enum IconPaint;

const IconSpec funnel{{iconPath(stroke, "M4 5.5h16l-6 7.5v5.5l-4 1.5v-7z")}};

const IconSpec sortLines{{iconPath(stroke, "M4 7h16"), iconPath(stroke, "M6.5 12h11"), iconPath(stroke, "M9 17h6")}};

// Squares start at 4.5 and 13.5 and are 6 wide, leaving a gap of 3 and equal margins of 4.5.
const IconSpec gridSquares{{iconRect(stroke, 4.5, 4.5, 6, 6, 1.5), iconRect(stroke, 13.5, 4.5, 6, 6, 1.5),
                            iconRect(stroke, 4.5, 13.5, 6, 6, 1.5), iconRect(stroke, 13.5, 13.5, 6, 6, 1.5)}};

const IconSpec listLines{{iconCircle(fill, 5, 6.5, 1.1), iconPath(stroke, "M9 6.5h11"), iconCircle(fill, 5, 12, 1.1),
                          iconPath(stroke, "M9 12h11"), iconCircle(fill, 5, 17.5, 1.1), iconPath(stroke, "M9 17.5h11")}};

const IconSpec dotsThree{{iconCircle(fill, 6, 12, 1.5), iconCircle(fill, 12, 12, 1.5), iconCircle(fill, 18, 12, 1.5)}};

// The second tick repeats the first one's long arm 6 units to the right, with its short arm cut to
// 1 unit.
const IconSpec doubleTick{{iconPath(stroke, "m2.5 12.5 4 4 8-9"), iconPath(stroke, "m11.5 15.5 1 1 8-9")}};

const IconSpec tickSquare{{iconRect(stroke, 4, 4, 16, 16, 4), iconPath(stroke, "m8.5 12 2.5 2.5 4.5-5")}};

// The hook ends at (12, 13.9), directly above the dot at x = 12.
const IconSpec questionCircle{{iconCircle(stroke, 12, 12, 8.6),
                               iconPath(stroke, "M9.7 9.6a2.4 2.4 0 0 1 4.7.7c0 1.6-2.4 2-2.4 3.6"),
                               iconCircle(fill, 12, 16.9, 1.05)},
                              24, 1.8};

}  // namespace zelvo::icons
