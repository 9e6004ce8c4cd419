/*
 * Defines the shell's icons as stroked paths. The include is needed: the header's extern
 * declarations give these constants external linkage.
 */
#include "core/shell/shell_icons.h"

namespace zelvo::icons {

const IconSpec plus{{iconPath(IconPaint::stroke, "M12 5v14"), iconPath(IconPaint::stroke, "M5 12h14")}};

// Each shaft is followed by its head, whose tip meets the shaft's end.
const IconSpec switchAccount{{
    iconPath(IconPaint::stroke, "M4.5 8.5h14"),
    iconPath(IconPaint::stroke, "m15 5 3.5 3.5L15 12"),
    iconPath(IconPaint::stroke, "M19.5 15.5h-14"),
    iconPath(IconPaint::stroke, "m9 12-3.5 3.5L9 19"),
}};

const IconSpec menuLines{{
    iconPath(IconPaint::stroke, "M4 7h16"),
    iconPath(IconPaint::stroke, "M4 12h16"),
    iconPath(IconPaint::stroke, "M4 17h10"),
}};

}  // namespace zelvo::icons
