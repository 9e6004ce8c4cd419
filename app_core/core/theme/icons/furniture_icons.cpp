/*
 * Defines icons for search, links, notices and copying, with grid size and stroke width written
 * out because some differ from the 1.7 default. The header's extern declarations give these
 * constants external linkage; a namespace-scope const would otherwise be private to its source
 * file.
 */
#include "core/theme/icons/furniture_icons.h"

namespace zelvo::icons {

using enum IconPaint;

const IconSpec searchGlyph{{iconCircle(stroke, 11, 11, 6), iconPath(stroke, "m15.6 15.6 3.9 3.9")}, 24, 1.7};

const IconSpec externalLink{{iconPath(stroke, "M13.5 4.5h6v6"), iconPath(stroke, "M19.5 4.5 11 13"),
                             iconPath(stroke, "M17 13.5v4a2 2 0 0 1-2 2H6.5a2 2 0 0 1-2-2V9a2 2 0 0 1 2-2h4")},
                            24, 1.7};

// The dot's radius 0.9 is half the 1.8 stroke, so dot and bar come out equally wide.
const IconSpec warningMark{{iconPath(stroke, "M12 5v9"), iconCircle(fill, 12, 17.8, 0.9)}, 24, 1.8};

const IconSpec infoCircle{{iconCircle(stroke, 12, 12, 8.6), iconPath(stroke, "M12 11v5.2"), iconCircle(fill, 12, 7.9, 1.05)},
                          24, 1.8};

const IconSpec copyPages{{iconPath(stroke, "M10 8.5h8a1.5 1.5 0 0 1 1.5 1.5v8a1.5 1.5 0 0 1-1.5 1.5h-8A1.5 1.5 0 0 1 8.5 18v-8A1.5 1.5 0 0 1 10 8.5Z"),
                          iconPath(stroke, "M15.5 5.5V5A1.5 1.5 0 0 0 14 3.5H6A1.5 1.5 0 0 0 4.5 5v8A1.5 1.5 0 0 0 6 14.5h.5")},
                         24, 1.7};

}  // namespace zelvo::icons
