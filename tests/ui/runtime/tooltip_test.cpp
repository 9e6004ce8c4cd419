/*
 * Checks when a tooltip appears, when it goes and where it sits, by sending made-up pointer events
 * to anchor widgets and moving a virtual clock by hand. The clock scope puts that clock over the
 * window, so a delay passes when a test advances it and not with real time. A tooltip is attached
 * first, an enter event starts its wait, and a leave, a press or another tooltip showing ends it.
 * Position and colour are read from the real popup, which needs the main loop to run until it is
 * mapped.
 */
#include "ui/runtime/tooltip.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/fonts.h"

namespace zelvo::ui {
namespace {

using std::chrono::milliseconds;

// A pointer event as the X server would deliver it to the anchor's window.
void sendCrossing(Gtk::Widget& widget, GdkEventType type, GdkNotifyType detail = GDK_NOTIFY_NONLINEAR) {
  GdkEvent* event = gdk_event_new(type);
  // Freeing the event drops a reference on its window, so the event must own one; without the
  // extra reference the widget would lose its own. The widget must already be realized, or it has
  // no window to give.
  event->crossing.window = static_cast<GdkWindow*>(g_object_ref(widget.get_window()->gobj()));
  event->crossing.detail = detail;
  event->crossing.mode = GDK_CROSSING_NORMAL;
  event->crossing.time = GDK_CURRENT_TIME;
  // Hands the event straight to the widget instead of queueing it, so its handlers have run when
  // this returns.
  gtk_widget_event(widget.gobj(), event);
  gdk_event_free(event);
}

void sendPress(Gtk::Widget& widget) {
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = static_cast<GdkWindow*>(g_object_ref(widget.get_window()->gobj()));
  event->button.button = 1;
  // A new event carries no device, so the seat's pointer is set as the source of the press.
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(widget.gobj(), event);
  gdk_event_free(event);
}

class TooltipTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }

  // Small anchors in the middle of the window leave space above and below for a popup. Waiting for
  // the draw ensures that the anchors have the windows that sendCrossing and sendPress read.
  void SetUp() override {
    window.move(100, 100);
    window.set_default_size(300, 200);
    first.set_size_request(80, 34);
    second.set_size_request(80, 34);
    box.set_halign(Gtk::ALIGN_CENTER);
    box.set_valign(Gtk::ALIGN_CENTER);
    box.pack_start(first, Gtk::PACK_SHRINK);
    box.pack_start(second, Gtk::PACK_SHRINK);
    window.add(box);
    test::showAndWaitForDraw(window);
  }

  // Order matters: the clock scope is built from the window and the clock, and as members are
  // destroyed in reverse it goes before either of them.
  test::VirtualTime time;
  Gtk::Window window;
  ClockScope clockScope{window, &time.clock};
  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 20};
  Gtk::EventBox first;
  Gtk::EventBox second;
};

TEST_F(TooltipTest, ShowsAfterItsDelayAndNotBefore) {
  Tooltip& tooltip = Tooltip::attach(first, "Start this phone", milliseconds(500));
  sendCrossing(first, GDK_ENTER_NOTIFY);
  // One millisecond short of the delay nothing shows; at exactly 500 it does, so the limit itself
  // counts as reached.
  time.clock.advance(milliseconds(499));
  EXPECT_FALSE(tooltip.isShowing());
  time.clock.advance(milliseconds(1));
  ASSERT_TRUE(tooltip.isShowing());

  // Below the anchor, centred on it.
  Gtk::Window* popup = tooltip.popup();
  // Being mapped does not mean being painted, and the screenshot needs pixels, so the wait asks
  // for both. The handler returns false to let the popup's normal drawing go on.
  bool drawn = false;
  auto drawing = popup->signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      false);
  popup->queue_draw();
  ASSERT_TRUE(test::runLoopUntil([&] { return drawn && popup->get_mapped(); }));
  // Waits for the X server to handle the requests sent so far, then takes in the events that came
  // back, so the origins read next are up to date.
  Gdk::Display::get_default()->sync();
  test::drainLoop();
  int popupX = 0, popupY = 0, anchorX = 0, anchorY = 0;
  popup->get_window()->get_origin(popupX, popupY);
  first.get_window()->get_origin(anchorX, anchorY);
  EXPECT_GT(popupY, anchorY + first.get_allocated_height());
  // The centres may differ by 1 because halving an odd width leaves half a pixel.
  EXPECT_NEAR(popupX + popup->get_allocated_width() / 2.0, anchorX + first.get_allocated_width() / 2.0, 1);
  auto shot = test::saveScreenshot(*popup, "tooltip");
  const auto ground = theme::AppColors::surface3().argb();
  // Samples near the left edge at half height, away from the centred text. The colour is split
  // into bytes: bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue.
  EXPECT_EQ(test::pixelAt(shot, 4, popup->get_allocated_height() / 2),
            (test::Rgb{int(ground >> 16 & 0xFF), int(ground >> 8 & 0xFF), int(ground & 0xFF)}));

  sendCrossing(first, GDK_LEAVE_NOTIFY);
  EXPECT_FALSE(tooltip.isShowing());
}

TEST_F(TooltipTest, LeavingOrPressingBeforeTheDelayCancelsIt) {
  Tooltip& tooltip = Tooltip::attach(first, "More actions", milliseconds(400));
  sendCrossing(first, GDK_ENTER_NOTIFY);
  time.clock.advance(milliseconds(300));
  sendCrossing(first, GDK_LEAVE_NOTIFY);
  // A wait that outlived the leave would reach 300 + 500 = 800 here, well past its 400.
  time.clock.advance(milliseconds(500));
  EXPECT_FALSE(tooltip.isShowing());

  // Resting again starts a fresh delay; moving onto a child of the anchor does not end the rest.
  sendCrossing(first, GDK_ENTER_NOTIFY);
  time.clock.advance(milliseconds(200));
  sendCrossing(first, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR);
  // 200 + 200 makes the full 400. Had the move onto a child restarted the wait, it would stand at
  // 200 and nothing would show.
  time.clock.advance(milliseconds(200));
  EXPECT_TRUE(tooltip.isShowing());

  sendPress(first);
  EXPECT_FALSE(tooltip.isShowing());
  // No leave was sent after the press, so this checks that a pointer still resting on the anchor
  // does not bring the tooltip back.
  time.clock.advance(milliseconds(1000));
  EXPECT_FALSE(tooltip.isShowing());
}

TEST_F(TooltipTest, OnlyOneTooltipShowsAtATime) {
  Tooltip& one = Tooltip::attach(first, "Show as a grid", milliseconds(400));
  Tooltip& two = Tooltip::attach(second, "Show as a list", milliseconds(300), TooltipPlacement::above);
  sendCrossing(first, GDK_ENTER_NOTIFY);
  time.clock.advance(milliseconds(400));
  ASSERT_TRUE(one.isShowing());
  sendCrossing(second, GDK_ENTER_NOTIFY);  // the first one has not been told of a leave
  time.clock.advance(milliseconds(300));
  EXPECT_TRUE(two.isShowing());
  EXPECT_FALSE(one.isShowing());

  int popupX = 0, popupY = 0, anchorX = 0, anchorY = 0;
  test::runLoopUntil([&] { return two.popup()->get_mapped(); });
  two.popup()->get_window()->get_origin(popupX, popupY);
  second.get_window()->get_origin(anchorX, anchorY);
  // Screen y grows downwards, so a popup placed above has its bottom edge at a smaller y than the
  // anchor's top.
  EXPECT_LT(popupY + two.popup()->get_allocated_height(), anchorY);
}

TEST_F(TooltipTest, DestroyingTheAnchorWhileWaitingIsSafe) {
  auto anchor = std::make_unique<Gtk::EventBox>();
  anchor->set_size_request(40, 40);
  box.pack_start(*anchor, Gtk::PACK_SHRINK);
  anchor->show();
  // Lets GTK lay out the anchor added to a window already shown, before an event is sent to it.
  test::drainLoop();
  Tooltip::attach(*anchor, "Gone", milliseconds(300));
  sendCrossing(*anchor, GDK_ENTER_NOTIFY);
  anchor.reset();
  time.clock.advance(milliseconds(500));
  // The advance of 500 goes past the delay of 300, so a timer left behind would have fired after
  // its anchor was gone. A count of 0 shows that none is still waiting either.
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zelvo::ui
