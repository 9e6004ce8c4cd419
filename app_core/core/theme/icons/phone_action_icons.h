#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// The phone page's actions, stroked at 1.7.
extern const IconSpec expandArrows;   // two diagonal arrows pointing outwards: open the phone
extern const IconSpec restartArrow;   // a circular arrow
extern const IconSpec upArrow;        // an arrow pointing up: upgrade
extern const IconSpec leaveDoor;      // a door with an arrow leaving it: leave a shared phone
extern const IconSpec moreDots;       // three dots in a row: more actions

}  // namespace zelvo::icons
