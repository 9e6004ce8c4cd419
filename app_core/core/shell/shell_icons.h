#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

extern const IconSpec plus;           // new group
extern const IconSpec switchAccount;  // two opposed arrows
extern const IconSpec menuLines;      // three lines, the last one shorter: shows the sidebar

}  // namespace zelvo::icons
