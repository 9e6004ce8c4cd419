#pragma once

#include <optional>

namespace zelvo::ui {

// True when the desktop asks for animations to be turned off (GtkSettings "gtk-enable-animations" false). Read
// afresh on every call, so a change of the setting shows at the next transition.
bool reducedMotion();

// Replaces the desktop's answer (tests); nullopt goes back to the desktop setting.
void overrideReducedMotion(std::optional<bool> reduced);

}  // namespace zelvo::ui
