/*
 * Checks two sources of desktop state that tell listeners about changes: the window's lifecycle
 * and the desktop's colour scheme. Each test first pins how raw inputs map to an enum value, then
 * feeds a live source and compares the complete list a listener heard, so an extra or a missing
 * notification fails.
 */
#include "core/desktop/app_lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/platform/desktop_color_scheme.h"

namespace zelvo {
namespace {

TEST(AppLifecycleSource, WindowFocusAndVisibilityAndOnlyChangesAreTold) {
  EXPECT_EQ(lifecycleOf(true, true), AppLifecycle::resumed);
  EXPECT_EQ(lifecycleOf(true, false), AppLifecycle::inactive);
  // Once the first argument is false the second no longer matters: both combinations give hidden.
  EXPECT_EQ(lifecycleOf(false, true), AppLifecycle::hidden);
  EXPECT_EQ(lifecycleOf(false, false), AppLifecycle::hidden);

  AppLifecycleSource source;
  EXPECT_FALSE(source.state()) << "unknown until the window reports";
  std::vector<AppLifecycle> heard;
  auto listening = source.changes().listen([&](AppLifecycle state) { heard.push_back(state); });
  source.windowChanged(true, true);
  // The repeated report adds nothing to heard, so four reports leave three entries.
  source.windowChanged(true, true);
  source.windowChanged(true, false);
  source.windowChanged(false, false);
  EXPECT_EQ(heard, (std::vector<AppLifecycle>{AppLifecycle::resumed, AppLifecycle::inactive, AppLifecycle::hidden}));
}

TEST(DesktopColorScheme, PortalValuesAndFixedSourceChanges) {
  EXPECT_EQ(PortalColorScheme::fromPortalValue(0), DesktopScheme::none);
  EXPECT_EQ(PortalColorScheme::fromPortalValue(1), DesktopScheme::dark);
  EXPECT_EQ(PortalColorScheme::fromPortalValue(2), DesktopScheme::light);
  // A number without a meaning of its own, such as 7, falls back to none just like 0.
  EXPECT_EQ(PortalColorScheme::fromPortalValue(7), DesktopScheme::none);

  FixedColorScheme desktop;
  std::vector<DesktopScheme> heard;
  auto listening = desktop.changes().listen([&](DesktopScheme scheme) { heard.push_back(scheme); });
  desktop.set(DesktopScheme::light);
  desktop.set(DesktopScheme::light);
  // Going back to none is a change too and is told like the others.
  desktop.set(DesktopScheme::none);
  EXPECT_EQ(heard, (std::vector<DesktopScheme>{DesktopScheme::light, DesktopScheme::none}));
}

}  // namespace
}  // namespace zelvo
