#include "ui/runtime/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/motion.h"

namespace zelvo::ui {
namespace {

using animation::AnimationController;
using animation::AnimationStatus;
using std::chrono::milliseconds;

class FrameClockAnimation : public testing::Test {
 protected:
  void SetUp() override {
    window.set_default_size(120, 80);
    window.add(area);
    test::showAndWaitForDraw(window);
  }
  void TearDown() override {
    overrideReducedMotion(std::nullopt);
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
  }

  Gtk::Window window;
  Gtk::DrawingArea area;
};

// On the frame clock a 150 ms run moves in steps and ends on the frame that reaches its duration.
TEST_F(FrameClockAnimation, RunsOnTheWidgetsFrameClock) {
  overrideReducedMotion(false);
  auto controller = makeAnimation(area, {.duration = milliseconds(150)});
  std::vector<double> values;
  auto valueConnection = controller->onValue([&] { values.push_back(controller->value()); });
  const gint64 startFrame = gdk_frame_clock_get_frame_time(area.get_frame_clock()->gobj());
  controller->forward();
  ASSERT_TRUE(test::runLoopUntil([&] { return controller->status() == AnimationStatus::completed; }));
  const gint64 endFrame = gdk_frame_clock_get_frame_time(area.get_frame_clock()->gobj());

  EXPECT_GE(endFrame - startFrame, 150'000);
  EXPECT_GT(values.size(), 2u);  // intermediate frames, not a jump
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
  EXPECT_EQ(values.back(), 1);
}

// With "gtk-enable-animations" off, a transition lands at its end at once; no frame is waited for.
TEST_F(FrameClockAnimation, ReducedMotionFromTheDesktopSkipsTransitions) {
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  ASSERT_TRUE(reducedMotion());
  auto controller = makeAnimation(area, {.duration = milliseconds(200)});
  controller->forward();
  EXPECT_EQ(controller->value(), 1);
  EXPECT_EQ(controller->status(), AnimationStatus::completed);
  EXPECT_FALSE(controller->isAnimating());

  auto spring = makeUnboundedAnimation(area);
  spring->animateWith(animation::SpringDescription::withDampingRatio(1, 420, 0.42), 1);
  EXPECT_EQ(spring->value(), 1);

  Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
  EXPECT_FALSE(reducedMotion());
  overrideReducedMotion(true);
  EXPECT_TRUE(reducedMotion());
}

// A ticker whose widget is gone stops instead of calling into a dead widget.
TEST_F(FrameClockAnimation, ControllerOutlivingItsWidgetIsHarmless) {
  overrideReducedMotion(false);
  auto other = std::make_unique<Gtk::DrawingArea>();
  auto controller = makeAnimation(*other, {.duration = milliseconds(100)});
  controller->forward();
  other.reset();
  controller->stop();
  controller->forward();  // asks the dead widget's ticker to start again
  test::drainLoop();
  EXPECT_EQ(controller->value(), 0);
}

}  // namespace
}  // namespace zelvo::ui
