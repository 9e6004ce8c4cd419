#include "core/theme/icons/kit_icons.h"

namespace zelvo::icons {

using enum IconPaint;

namespace {
constexpr const char* kEyeOutline = "M2.5 12C5 7.7 8.4 5.5 12 5.5s7 2.2 9.5 6.5C19 16.3 15.6 18.5 12 18.5S5 16.3 2.5 12Z";
}

const IconSpec closeCross{{iconPath(stroke, "m6.5 6.5 11 11"), iconPath(stroke, "m17.5 6.5-11 11")}, 24, 1.8};

const IconSpec checkMark{{iconPath(stroke, "m5 12.5 5 5L19.5 8")}, 24, 2.0};

const IconSpec eye{{iconPath(stroke, kEyeOutline), iconCircle(stroke, 12, 12, 3)}, 24, 1.7};

const IconSpec eyeSlashed{{iconPath(stroke, kEyeOutline), iconCircle(stroke, 12, 12, 3), iconPath(stroke, "M4.5 3.5 19.5 20.5")},
                          24, 1.7};

}  // namespace zelvo::icons
