#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

extern const IconSpec arrowUpFromLine;  // an upload: an arrow rising from a base line
extern const IconSpec arrowDownToLine;  // a download: an arrow coming down onto a base line
extern const IconSpec clipboard;        // a board with a clip at its top
extern const IconSpec chevronUp;
extern const IconSpec chevronDown;
extern const IconSpec scissors;
extern const IconSpec folderArrowUp;  // a folder with an arrow rising out of it
extern const IconSpec folderPlus;     // a folder with a plus on it

}  // namespace zelvo::icons
