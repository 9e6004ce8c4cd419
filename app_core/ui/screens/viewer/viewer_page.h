#pragma once

#include <chrono>

namespace zelvo::ui {

// The viewer's page enters and leaves with a fade over the whole window.
inline constexpr std::chrono::milliseconds kViewerEnter{400};
inline constexpr std::chrono::milliseconds kViewerExit{300};

// Registers `PageKey::viewer` and a plain `ActionKey::openPhone`: the viewer pushed full-window on the root
// navigator above `from`.
void defineViewerPages();

}  // namespace zelvo::ui
