/*
 * Defines icons for file and folder actions as constant lists of shapes on the default 24-unit
 * grid with the default 1.7 stroke. Each spec is built during static initialization, so a global
 * in another source file must not read its shapes while it is being initialized itself; taking the
 * address is fine.
 */
#include "core/theme/icons/file_icons.h"

namespace zelvo::icons {

using enum IconPaint;

const IconSpec arrowUpFromLine{{iconPath(stroke, "M12 16V4.5"), iconPath(stroke, "m7 9.5 5-5 5 5"),
                                iconPath(stroke, "M5 19.5h14")}};
// The shaft ends at 4 + 11.5 = 15.5, exactly where the head's two arms meet, so moving one means
// moving the other.
const IconSpec arrowDownToLine{{iconPath(stroke, "M12 4v11.5"), iconPath(stroke, "m7 10.5 5 5 5-5"),
                                iconPath(stroke, "M5 19.5h14")}};
const IconSpec clipboard{{iconRect(stroke, 5.5, 5, 13, 16, 2), iconRect(stroke, 9, 3, 6, 4, 1.2)}};
const IconSpec chevronUp{{iconPath(stroke, "m5 15 7-7 7 7")}};
const IconSpec chevronDown{{iconPath(stroke, "m5 9 7 7 7-7")}};
const IconSpec scissors{{iconCircle(stroke, 6.5, 17.5, 2.5), iconCircle(stroke, 17.5, 17.5, 2.5),
                         iconPath(stroke, "M8.3 15.7 18 4"), iconPath(stroke, "M15.7 15.7 6 4")}};
// This outline is repeated in folderPlus; change both together to keep the folders alike.
const IconSpec folderArrowUp{{iconPath(stroke, "M3.5 7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2Z"),
                              iconPath(stroke, "M12 16.5v-6"), iconPath(stroke, "m9.5 13 2.5-2.5 2.5 2.5")}};
const IconSpec folderPlus{{iconPath(stroke, "M3.5 7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2Z"),
                           iconPath(stroke, "M12 10.5v6"), iconPath(stroke, "M9 13.5h6")}};

}  // namespace zelvo::icons
