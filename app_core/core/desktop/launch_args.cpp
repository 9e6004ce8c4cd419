#include "core/desktop/launch_args.h"

#include <algorithm>

namespace zelvo {
namespace {

bool isLink(std::string_view argument) {
  if (argument.starts_with(kLinkScheme)) return true;
  return std::ranges::any_of(kWebLinkPrefixes, [&](std::string_view prefix) { return argument.starts_with(prefix); });
}

}  // namespace

bool isViewerLaunch(LaunchArgs arguments) {
  return std::ranges::any_of(arguments, [](const std::string& argument) { return argument == "--viewer"; });
}

std::optional<std::string> findLaunchLink(LaunchArgs arguments) {
  const auto found = std::ranges::find_if(arguments, [](const std::string& argument) { return isLink(argument); });
  if (found == arguments.end()) return std::nullopt;
  return *found;
}

}  // namespace zelvo
