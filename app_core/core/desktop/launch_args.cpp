/*
 * Picks the viewer switch and the first link out of the process arguments by plain string
 * comparison, without parsing addresses.
 */
#include "core/desktop/launch_args.h"

#include <algorithm>
#include <array>

#include "core/platform/site.h"

namespace zelvo {
namespace {

bool isLink(std::string_view argument) {
  // Built once, on first use. The closing slash ends the host, so a longer host that merely begins
  // with the domain does not match.
  static const std::array<std::string, 3> webPrefixes = {"https://" + std::string(Site::kDomain) + "/",
                                                         "https://www." + std::string(Site::kDomain) + "/",
                                                         "https://app." + std::string(Site::kDomain) + "/"};
  if (argument.starts_with(kLinkScheme)) return true;
  return std::ranges::any_of(webPrefixes, [&](const std::string& prefix) { return argument.starts_with(prefix); });
}

}  // namespace

bool isViewerLaunch(LaunchArgs arguments) {
  // Whole-argument equality: "--viewer=1" does not count.
  return std::ranges::any_of(arguments, [](const std::string& argument) { return argument == "--viewer"; });
}

std::optional<std::string> findLaunchLink(LaunchArgs arguments) {
  const auto found = std::ranges::find_if(arguments, [](const std::string& argument) { return isLink(argument); });
  if (found == arguments.end()) return std::nullopt;
  return *found;
}

}  // namespace zelvo
