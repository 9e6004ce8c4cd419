#pragma once

#include <string_view>

namespace zelvo {

// The product's name as the user sees it, and the version this build reports.
inline constexpr std::string_view kAppName = "Zelvo Cloud";
inline constexpr std::string_view kAppVersion = ZELVO_VERSION;

}  // namespace zelvo
