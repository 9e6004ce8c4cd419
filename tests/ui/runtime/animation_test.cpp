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

// A hidden widget's animation asks the window for no frames and moves on once shown again.
TEST_F(FrameClockAnimation, AHiddenWidgetAsksForNoFrames) {
  overrideReducedMotion(false);
  window.remove();
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  Gtk::DrawingArea mark;
  mark.set_size_request(10, 10);
  column.pack_start(area, Gtk::PACK_EXPAND_WIDGET);
  column.pack_start(mark, Gtk::PACK_SHRINK);
  window.add(column);
  column.show_all();
  for (bool ambient : {false, true}) {
    SCOPED_TRACE(ambient ? "ambient" : "frame-paced");
    auto controller = ambient ? makeAmbientAnimation(mark, {.duration = milliseconds(300)})
                              : makeAnimation(mark, {.duration = milliseconds(300)});
    int ticks = 0;
    auto counting = controller->onValue([&] { ++ticks; });
    controller->repeat();
    ASSERT_TRUE(test::runLoopUntil([&] { return ticks > 2; }));
    mark.hide();
    test::drainLoop();
    GdkFrameClock* clock = window.get_frame_clock()->gobj();
    const gint64 frames = gdk_frame_clock_get_frame_counter(clock);
    const int ticksHidden = ticks;
    test::runLoopFor(milliseconds(200));
    EXPECT_EQ(ticks, ticksHidden);
    EXPECT_LE(gdk_frame_clock_get_frame_counter(clock), frames + 1);
    mark.show();
    EXPECT_TRUE(test::runLoopUntil([&] { return ticks > ticksHidden + 2; }));
    controller->stop();
  }
}

// An ambient mark alone asks for a frame only after 40 ms without one; beside a frame-paced animation it moves on
// that animation's frames.
TEST_F(FrameClockAnimation, AnAmbientMarkFollowsTheWindowsFrames) {
  overrideReducedMotion(false);
  auto mark = makeAmbientAnimation(area, {.duration = milliseconds(900)});
  std::vector<gint64> frameTimes;
  GdkFrameClock* clock = area.get_frame_clock()->gobj();
  auto counting = mark->onValue([&] { frameTimes.push_back(gdk_frame_clock_get_frame_time(clock)); });
  mark->repeat();
  ASSERT_TRUE(test::runLoopUntil([&] { return frameTimes.size() > 8; }));
  // Frame times fall on the clock's 16.7 ms grid: never two neighbouring steps of it.
  for (std::size_t i = 2; i < frameTimes.size(); ++i) EXPECT_GE(frameTimes[i] - frameTimes[i - 1], 33'000);

  auto paced = makeAnimation(area, {.duration = milliseconds(400)});
  int pacedTicks = 0;
  auto pacedCounting = paced->onValue([&] { ++pacedTicks; });
  frameTimes.clear();
  paced->forward();
  ASSERT_TRUE(test::runLoopUntil([&] { return paced->status() == AnimationStatus::completed; }));
  EXPECT_GE(static_cast<int>(frameTimes.size()), pacedTicks - 1);
  mark->stop();
}

}  // namespace
}  // namespace zelvo::ui
