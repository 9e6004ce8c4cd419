/*
 * Checks the remaining-time strip and the status dot of a phone through their sizes, wording,
 * accessibility data and painted pixels. Phones come from a helper that places the renewal date
 * relative to the fixture's virtual clock, and the widgets are given that same clock, so labels
 * and the tooltip delay do not depend on real time. Pixel checks read a screenshot taken after the
 * window has drawn, at positions offset from the widget's origin in the window.
 */
#include "ui/widgets/device_meta.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "kit_window.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/tooltip.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using kit_test::near;
using kit_test::origin;
using kit_test::over;
using models::CloudPhone;
using models::TimeLabelForm;
using theme::AppColors;
using theme::TimeStripLook;

// Delivers a hand-made pointer-enter event straight to the widget, so that no real pointer has to
// move. The widget must already be realized, because the event needs its GdkWindow. Freeing the
// event drops a reference to that window, which is why one is taken here first; without it the
// widget's own reference would be released.
void sendEnter(Gtk::Widget& widget) {
  GdkEvent* event = gdk_event_new(GDK_ENTER_NOTIFY);
  event->crossing.window = static_cast<GdkWindow*>(g_object_ref(widget.get_window()->gobj()));
  event->crossing.detail = GDK_NOTIFY_NONLINEAR;
  event->crossing.mode = GDK_CROSSING_NORMAL;
  event->crossing.time = GDK_CURRENT_TIME;
  gtk_widget_event(widget.gobj(), event);
  gdk_event_free(event);
}

class DeviceMetaTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    registerBundledFonts();
    installPaletteStyles();
  }

  // The extra hour keeps the renewal clear of the exact day boundary: for 2 days it lies 49 hours
  // ahead, so there are still two whole days left after a small advance of the clock.
  CloudPhone phoneWith(std::int64_t days) const {
    CloudPhone phone{.id = "p", .name = "Work phone"};
    phone.status = models::DeviceStatus::online;
    phone.daysLeft = days;
    phone.renews = time.clock.now() + std::chrono::days(days) + 1h;
    return phone;
  }

  // Time moves when a test advances it, which lets a delay be checked to the millisecond.
  test::VirtualTime time;
};

// How many pixels of a row of the strip are near `color`.
int countNear(const Glib::RefPtr<Gdk::Pixbuf>& shot, int x0, int x1, int y0, int y1, theme::Color color) {
  int hits = 0;
  for (int y = y0; y < y1; ++y) {
    // Both ranges leave out their end, so passing the origin and the origin plus the size covers
    // exactly the widget. The tolerance of 40 also accepts glyph edge pixels that are slightly
    // blended with the ground.
    for (int x = x0; x < x1; ++x) hits += near(test::pixelAt(shot, x, y), color, 40) ? 1 : 0;
  }
  return hits;
}

TEST_F(DeviceMetaTest, StripSizeColoursAndCorners) {
  Gtk::Window window;
  kit_test::paintGround(window, AppColors::palette());
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 12);
  column.set_margin_start(20);
  column.set_margin_end(20);
  column.set_margin_top(20);
  column.set_margin_bottom(20);
  DeviceTimeBar soon(phoneWith(2), TimeLabelForm::shortForm, 10, time.clock);
  DeviceTimeBar later(phoneWith(4), TimeLabelForm::longForm, 10, time.clock);
  CloudPhone notLoaded = phoneWith(3);
  // This flag is the one difference from the plain three-day phone given to the same strip at the
  // end of the test, so it alone decides that no label is shown.
  notLoaded.listed = true;
  DeviceTimeBar none(notLoaded, TimeLabelForm::longForm, 10, time.clock);
  for (Gtk::Widget* bar : {static_cast<Gtk::Widget*>(&soon), static_cast<Gtk::Widget*>(&later),
                           static_cast<Gtk::Widget*>(&none)}) {
    bar->set_size_request(160, -1);
    column.pack_start(*bar, false, false);
  }
  window.add(column);
  // This reaches the strip without a label too, so the visibility check below also proves that a
  // general show does not bring it up.
  column.show_all();
  test::showAndWaitForDraw(window);
  test::drainLoop();

  EXPECT_EQ(soon.get_allocated_height(), 17);
  EXPECT_EQ(later.get_allocated_height(), 22);
  EXPECT_FALSE(none.get_visible()) << "a phone without a time label shows no strip";
  EXPECT_FALSE(DeviceTimeBar::applies(notLoaded, time.clock.now()));
  EXPECT_TRUE(DeviceTimeBar::applies(phoneWith(2), time.clock.now()));
  // The looks are dereferenced next, so an empty one has to end the test here.
  ASSERT_TRUE(soon.look() && later.look());
  EXPECT_EQ(soon.look()->label, "2d left");
  EXPECT_EQ(later.look()->label, "4 days left");
  EXPECT_EQ(soon.get_accessible()->get_role(), Atk::ROLE_REDUNDANT_OBJECT);

  const auto shot = test::saveScreenshot(window, "device_time_bar");
  // The strip's ground is translucent, so the colour expected on screen is that ground blended
  // over the window background at its own alpha.
  const theme::Color ground = over(AppColors::bg(), TimeStripLook::ground, TimeStripLook::ground.alpha);
  for (DeviceTimeBar* bar : {&soon, &later}) {
    const auto [x, y] = origin(*bar);
    const int h = bar->get_allocated_height();
    EXPECT_TRUE(near(test::pixelAt(shot, x + 3, y + 1), ground, 6)) << "square top corner";
    // The outermost pixel of the last row shows the window background because the corner curve
    // cuts it away. For the 17 pixel strip this is row 16, and the middle sample below is row 8.
    EXPECT_TRUE(near(test::pixelAt(shot, x, y + h - 1), AppColors::bg(), 6)) << "rounded bottom corner";
    EXPECT_TRUE(near(test::pixelAt(shot, x + 3, y + h / 2), ground, 6)) << "the dark ground";
  }
  // The label's glyphs: orange on the soon strip, white on the other, and never the other colour.
  const auto [sx, sy] = origin(soon);
  const auto [lx, ly] = origin(later);
  // A few matching pixels are enough, since the exact number depends on how the glyphs are
  // rasterized. The opposite colour must be missing altogether.
  EXPECT_GT(countNear(shot, sx, sx + 160, sy, sy + 17, TimeStripLook::soonColor), 3);
  EXPECT_EQ(countNear(shot, sx, sx + 160, sy, sy + 17, TimeStripLook::plainColor), 0);
  EXPECT_GT(countNear(shot, lx, lx + 160, ly, ly + 22, TimeStripLook::plainColor), 3);
  EXPECT_EQ(countNear(shot, lx, lx + 160, ly, ly + 22, TimeStripLook::soonColor), 0);

  // The caller's rebuild with a loaded renewal date brings the strip.
  none.setPhone(phoneWith(3));
  EXPECT_TRUE(none.get_visible());
}

TEST_F(DeviceMetaTest, DotCarriesTheStatusSentenceAsLabelAndTooltipAfter400ms) {
  Gtk::Window window;
  ClockScope clockScope(window, &time.clock);  // the tooltip's
  window.set_default_size(240, 120);
  CloudPhone phone = phoneWith(3);
  DeviceStatusDot dot(phone, time.clock);
  dot.set_halign(Gtk::ALIGN_CENTER);
  dot.set_valign(Gtk::ALIGN_CENTER);
  window.add(dot);
  dot.show();
  test::showAndWaitForDraw(window);

  EXPECT_EQ(dot.get_allocated_width(), 9);
  // A list canvas paints the same mark: the dot's centre in the condition's colour, on screen and on a canvas.
  const auto shot = test::saveScreenshot(window, "device_status_dot");
  const auto [dx, dy] = origin(dot);
  // In a 9 pixel dot the offsets run from 0 to 8, so 4 is the centre.
  EXPECT_TRUE(near(test::pixelAt(shot, dx + 4, dy + 4), AppColors::online(), 12));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 9, 9);
  auto canvas = Cairo::Context::create(surface);
  paintDeviceStatusDot(canvas->cobj(), phone, 0, 0, 0, time.clock.now());
  // Cairo may still hold pending drawing, so the surface must be flushed before its bytes are read
  // directly.
  surface->flush();
  // Four strides reach row 4, and 4 pixels of 4 bytes add 16 bytes within it. On a little-endian
  // machine blue comes first, so indexes 2, 1 and 0 give red, green and blue.
  const unsigned char* centre = surface->get_data() + 4 * surface->get_stride() + 4 * 4;  // BGRA
  EXPECT_TRUE(near({centre[2], centre[1], centre[0]}, AppColors::online(), 12));
  EXPECT_EQ(dot.sentence(), "Running. Renews automatically in 3 days");
  EXPECT_EQ(dot.get_accessible()->get_name(), "Running. Renews automatically in 3 days");
  sendEnter(dot);
  // The two advances, 399 ms and then 1 ms, pin the delay to exactly 400 ms: still hidden just
  // before it and showing once it is reached.
  time.clock.advance(399ms);
  EXPECT_FALSE(dot.tooltip().isShowing());
  time.clock.advance(1ms);
  ASSERT_TRUE(dot.tooltip().isShowing());
  EXPECT_EQ(dot.tooltip().text(), "Running. Renews automatically in 3 days");
  dot.tooltip().hide();

  phone.status = models::DeviceStatus::offline;
  phone.autoRenew = false;
  // The tooltip is hidden by now, so its text and the accessible name have to follow the new phone
  // without another pointer entry.
  dot.setPhone(phone);
  EXPECT_EQ(dot.tooltip().text(), "Stopped. Ends in 3 days. Auto-renew is off");
  EXPECT_EQ(dot.get_accessible()->get_name(), "Stopped. Ends in 3 days. Auto-renew is off");
}

}  // namespace
}  // namespace zelvo::ui
