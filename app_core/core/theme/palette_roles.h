#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/color.h"

namespace zelvo::theme {

// `colour` as the role it plays in `from` looks in `to`: the role whose colour it is, matched on red, green and blue,
// its alpha kept relative to the role's own. A colour of no role comes back as it is.
Color sameRoleIn(const AppPalette& from, const AppPalette& to, Color colour);

}  // namespace zelvo::theme
