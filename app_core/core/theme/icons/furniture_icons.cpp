#include "core/theme/icons/furniture_icons.h"

namespace zelvo::icons {
namespace {
constexpr auto stroke = IconPaint::stroke;
constexpr auto fill = IconPaint::fill;
}  // namespace

const IconSpec searchGlyph{{iconCircle(stroke, 11, 11, 6), iconPath(stroke, "m15.6 15.6 3.9 3.9")}, 24, 1.7};

const IconSpec externalLink{{iconPath(stroke, "M13.5 4.5h6v6"), iconPath(stroke, "M19.5 4.5 11 13"),
                             iconPath(stroke, "M17 13.5v4a2 2 0 0 1-2 2H6.5a2 2 0 0 1-2-2V9a2 2 0 0 1 2-2h4")},
                            24, 1.7};

const IconSpec warningMark{{iconPath(stroke, "M12 5v9"), iconCircle(fill, 12, 17.8, 0.9)}, 24, 1.8};

}  // namespace zelvo::icons
