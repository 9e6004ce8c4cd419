/*
 * Runs one table of command lines through two independent scans, one for the viewer flag and one
 * for a link. The flag counts only as a whole argument but may stand anywhere, and the first
 * argument with an accepted beginning becomes the link. Both scans get the same list, so a viewer
 * launch can carry a link as well.
 */
#include "core/desktop/launch_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvo {
namespace {

struct ScanCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  bool viewer;
  // The argument exactly as it was given, or nullopt if none is a link.
  std::optional<std::string> link;
};

TEST(LaunchArgs, ScanTable) {
  const ScanCase cases[] = {
      {"nothing", {}, false, std::nullopt},
      {"viewer alone", {"--viewer"}, true, std::nullopt},
      {"viewer after others", {"--title", "Pixel 7", "--viewer"}, true, std::nullopt},
      {"viewer twice", {"--viewer", "--standby", "--viewer"}, true, std::nullopt},
      {"other letter case", {"--VIEWER"}, false, std::nullopt},
      {"joined value", {"--viewer=1"}, false, std::nullopt},
      {"only contains it", {"x--viewer"}, false, std::nullopt},
      {"trailing space", {"--viewer "}, false, std::nullopt},
      {"scheme link", {"cloudphone://open/device/7"}, false, "cloudphone://open/device/7"},
      {"first link wins",
       {"--title", "cloudphone:x", "cloudphone://invite/abc", "https://zelvo.cloud/open/device/1"},
       false,
       "cloudphone:x"},
      {"web link before scheme link", {"https://www.zelvo.cloud/i/9", "cloudphone://a"}, false,
       "https://www.zelvo.cloud/i/9"},
      {"web app host", {"--viewer", "https://app.zelvo.cloud/pay/done"}, true, "https://app.zelvo.cloud/pay/done"},
      {"scheme is case-sensitive", {"CloudPhone://a"}, false, std::nullopt},
      {"plain http is no link", {"http://zelvo.cloud/a"}, false, std::nullopt},
      {"prefix needs its slash", {"https://zelvo.cloud"}, false, std::nullopt},
      {"look-alike host", {"https://zelvo.cloud.evil.example/a", "https://zelvo.cloudx/a"}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isViewerLaunch(c.arguments), c.viewer);
    EXPECT_EQ(findLaunchLink(c.arguments), c.link);
  }
}

}  // namespace
}  // namespace zelvo
