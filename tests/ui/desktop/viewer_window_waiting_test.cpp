// A viewer window before its phone shows: the viewer's own loading view, at the size the window asks for.

#include <gtest/gtest.h>

#include <cmath>

#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/desktop/viewer_window_app.h"
#include "ui/screens/viewer/preview_loading.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;

class ViewerWindowWaiting : public test::AppWindowFixture {};

TEST_F(ViewerWindowWaiting, ShowsTheViewersLoadingViewInAWindowSizedForTheRail) {
  // The first size: the rail of a 792-high picture beside 400.
  EXPECT_NEAR(viewerWindowRailWidth(792), 43.56, 1e-9);
  const int width = static_cast<int>(std::lround(viewerWindowRailWidth(792))) + 400;
  EXPECT_EQ(width, 444);
  resize(width, 892);
  auto waiting = std::make_unique<_Waiting>(
      std::nullopt, [] {}, time.clock);
  _Waiting& view = *waiting;
  openPage(std::move(waiting));
  auto* loading = test::findWidget<PreviewLoading>(view);
  ASSERT_NE(loading, nullptr);
  EXPECT_FALSE(loading->hasPicture());
  EXPECT_TRUE(loading->sweeping());
  EXPECT_EQ(loading->get_allocated_width(), 320);
  EXPECT_EQ(loading->get_allocated_height(), 620);
  time.clock.advance(900ms);
  test::settle(window);
  screenshot("viewer_window_waiting");
  // A long wait brings the card, still without actions: the window has nothing to retry.
  time.clock.advance(16s);
  test::settle(window);
  EXPECT_TRUE(loading->verySlow());
  EXPECT_EQ(loading->card().headline, "Opening your phone");
  EXPECT_FALSE(loading->card().retry);
  screenshot("viewer_window_waiting_long");
}

}  // namespace
}  // namespace zelvo::ui
