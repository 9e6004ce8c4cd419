#include "core/theme/icons/file_icons.h"

namespace zelvo::icons {

using enum IconPaint;

const IconSpec arrowUpFromLine{{iconPath(stroke, "M12 16V4.5"), iconPath(stroke, "m7 9.5 5-5 5 5"),
                                iconPath(stroke, "M5 19.5h14")}};
const IconSpec arrowDownToLine{{iconPath(stroke, "M12 4v11.5"), iconPath(stroke, "m7 10.5 5 5 5-5"),
                                iconPath(stroke, "M5 19.5h14")}};
const IconSpec clipboard{{iconRect(stroke, 5.5, 5, 13, 16, 2), iconRect(stroke, 9, 3, 6, 4, 1.2)}};
const IconSpec chevronUp{{iconPath(stroke, "m5 15 7-7 7 7")}};
const IconSpec chevronDown{{iconPath(stroke, "m5 9 7 7 7-7")}};

}  // namespace zelvo::icons
