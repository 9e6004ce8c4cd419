/*
 * Builds the Learn column's own icons as constant lists of strokes and fills, and picks one by
 * comparing a name or kind with fixed texts. The lookups return references, either to the
 * constants here or to the shared icon sets, so callers get no copy. A lookup by text cannot fail,
 * since it ends in the book.
 */
#include "core/learn/learn_icons.h"

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo {
namespace {

using enum IconPaint;

const IconSpec kLearnFlag{{iconPath(stroke, "M6 20.5V4"), iconPath(stroke, "M6 4.5h11.5l-2.6 4 2.6 4H6")}};
const IconSpec kLearnPhone{{iconRect(stroke, 6.5, 2.5, 11, 19, 3.2), iconCircle(fill, 12, 5.6, 0.9)}};
const IconSpec kLearnPeople{{iconCircle(stroke, 9, 8, 3.2), iconPath(stroke, "M3 20a6 6 0 0 1 12 0"),
                             iconCircle(stroke, 17, 8.5, 2.6), iconPath(stroke, "M15.5 14.4a5 5 0 0 1 5.5 5.6")}};
// The clasp path starts at x 20.5, the body's right edge (3.5 + 17), so the two outlines meet.
const IconSpec kLearnWallet{{iconRect(stroke, 3.5, 6.5, 17, 12, 2.5),
                             iconPath(stroke, "M20.5 10h-4.5a2 2 0 0 0 0 4h4.5"), iconCircle(fill, 16.2, 12, 0.9)}};
const IconSpec kLearnPerson{{iconCircle(stroke, 12, 8, 3.6), iconPath(stroke, "M5 20a7 7 0 0 1 14 0")}};
// Both pages start at (12, 6.5) and end at (12, 19.5), where the 13-unit spine also ends; move one
// and the book comes apart.
const IconSpec kLearnBook{{iconPath(stroke, "M12 6.5C10.2 5.1 7.4 4.5 4 4.5v13c3.4 0 6.2.6 8 2"),
                           iconPath(stroke, "M12 6.5c1.8-1.4 4.6-2 8-2v13c-3.4 0-6.2.6-8 2"),
                           iconPath(stroke, "M12 6.5v13")}};
const IconSpec kLearnRelease{{iconPath(stroke, "M12 5.5v10"), iconPath(stroke, "M7.5 11 12 15.5 16.5 11"),
                              iconPath(stroke, "M5 19h14")}};
const IconSpec kLearnIssue{{iconPath(stroke, "M12 5v9"), iconCircle(fill, 12, 17.8, 0.9)}, 24, 1.8};
const IconSpec kLearnNotice{
    {iconCircle(stroke, 12, 12, 8.6), iconPath(stroke, "M12 11v5.2"), iconCircle(fill, 12, 7.9, 1.05)}, 24, 1.8};

}  // namespace

// The match is exact and case-sensitive: "Flag" gets the book.
const IconSpec& learnTopicIcon(std::string_view name) {
  if (name == "flag") return kLearnFlag;
  if (name == "phone") return kLearnPhone;
  if (name == "people") return kLearnPeople;
  if (name == "billing") return kLearnWallet;
  if (name == "account") return kLearnPerson;
  if (name == "wrench") return icons::gear;
  return kLearnBook;
}

const IconSpec& learnAllNewsIcon() { return icons::planSparkles; }

const IconSpec& learnKindIcon(std::string_view kind) {
  if (kind == "release") return kLearnRelease;
  if (kind == "feature") return icons::planBolt;
  if (kind == "issue") return kLearnIssue;
  if (kind == "notice") return kLearnNotice;
  return kLearnBook;
}

}  // namespace zelvo
