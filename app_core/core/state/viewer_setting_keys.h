#pragma once

#include <string_view>

namespace zelvo {

// Local-store keys of the viewer's settings on this computer: the viewer support writes them, the preferences
// store reads them at start.
inline constexpr std::string_view kFullscreenKey = "appearance_fullscreen";
inline constexpr std::string_view kManualQualityKey = "stream_quality_manual";

}  // namespace zelvo
