#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo {

// Two-tone variants of the shared icons for the heads of rows and the drawer's tiles. Lookups are by identity:
// only the constants of app_icons.h are keys, so a copy of one, or a variant, has no variant.
class DuoIcons {
 public:
  // The row variant of `icon`, or null when it is not one of the 27 row keys.
  static const IconSpec* forRow(const IconSpec& icon);
  // The drawer variant for the eight drawer keys, else the row variant (or null).
  static const IconSpec* forDrawer(const IconSpec& icon);
  // The filled form of a plan icon (`planIcon`): its body painted once more under the outline in the shade, the
  // sparkles' small star in the tint; null for any other icon.
  static const IconSpec* forPlan(const IconSpec& icon);
};

}  // namespace zelvo
