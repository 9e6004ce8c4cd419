#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

extern const IconSpec arrowUpFromLine;  // an upload: an arrow rising from a base line
extern const IconSpec arrowDownToLine;  // a download: an arrow coming down onto a base line
extern const IconSpec clipboard;        // a board with a clip at its top
extern const IconSpec chevronUp;
extern const IconSpec chevronDown;

}  // namespace zelvo::icons
