#pragma once

#include <string_view>

namespace zelvo {

// The product's name as the user sees it, and the version this build reports.
inline constexpr std::string_view kAppName = "Zelvo Cloud";
inline constexpr std::string_view kAppVersion = ZELVO_VERSION;
// Where users write when the service names no support address of its own.
inline constexpr std::string_view kSupportEmail = "support@zelvo.cloud";

}  // namespace zelvo
