/*
 * Defines stroked glyphs as constant lists of circles and path strings in grid units. Later parts
 * continue the same drawing, so an arrow is a shaft, a head and a base line in separate entries.
 */
#include "core/theme/icons/scene_glyphs.h"

#include "core/theme/icons/icon_geometry.h"

namespace zelvo::icons::scene {

using enum IconPaint;

const IconSpec download{{iconPath(stroke, "M12 5.5v10"), iconPath(stroke, "M7.5 11 12 15.5 16.5 11"),
                         iconPath(stroke, "M5 19h14")}};
const IconSpec upload{{iconPath(stroke, "M12 15.5V5.5"), iconPath(stroke, "M7.5 10 12 5.5 16.5 10"),
                       iconPath(stroke, "M5 19h14")}};
const IconSpec clock{{iconCircle(stroke, 12, 12, 7.5), iconPath(stroke, geometry::clockHands)}};
// The first path runs clockwise on screen from (19.5, 12) for about seven eighths of a turn and
// stops at (17.3, 6.7); the gap leaves room for the arrowhead, whose corner lies at (19.6, 7.2).
const IconSpec renewMoney{{
    iconPath(stroke, "M19.5 12a7.5 7.5 0 1 1-2.2-5.3"),
    iconPath(stroke, "M19.6 3.8v3.4h-3.4"),
    iconPath(stroke,
             "M14 9.6c-.4-.7-1.2-1.1-2-1.1-1.2 0-2 .6-2 1.5 0 2.1 4.2 1.1 4.2 3.3 0 .9-.9 1.6-2.2 1.6-.9 0-1.7-.4-2.1-1.1"),
    iconPath(stroke, "M12 7.4v1.1M12 14.9v1.1"),
}};
const IconSpec twoPeople{{
    iconCircle(stroke, 9, 8, 3.2),
    iconPath(stroke, "M3 20a6 6 0 0 1 12 0"),
    iconCircle(stroke, 17, 8.5, 2.6),
    iconPath(stroke, "M15.5 14.4a5 5 0 0 1 5.5 5.6"),
}};
const IconSpec key{{iconCircle(stroke, 8.5, 12, 4), iconPath(stroke, "M12.5 12H19"), iconPath(stroke, "M16.5 12v3.5")}};
const IconSpec bell{{iconPath(stroke, "M6 10a6 6 0 0 1 12 0c0 4 1.5 5.5 1.5 5.5h-15S6 14 6 10Z"),
                     iconPath(stroke, "M10.3 19a2 2 0 0 0 3.4 0")}};

}  // namespace zelvo::icons::scene
