#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

// Identity of the desktop program: the desktop groups windows and finds the desktop entry by this id.
inline constexpr std::string_view kApplicationId = "com.zelvo.cloud";

// The app's own link scheme; launches may also carry the public site's web addresses (bare domain, www host and
// web-app host, each as "https://<host>/").
inline constexpr std::string_view kLinkScheme = "cloudphone:";

// The process arguments after the program name.
using LaunchArgs = std::span<const std::string>;

// True when one argument is exactly "--viewer": the process runs one phone window of its own.
bool isViewerLaunch(LaunchArgs arguments);

// The first argument that is a link (exact, case-sensitive prefixes); later links are ignored.
std::optional<std::string> findLaunchLink(LaunchArgs arguments);

}  // namespace zelvo
