/*
 * Checks that widgets laid over the whole window by an overlay host stand where their placement
 * function puts them, above pages and pop-ups, and take only the clicks that fall on them. The
 * test owns both the widget and the handle that show returns; dropping the handle takes the widget
 * off the host. Motion is off and the window is settled before each round of clicks, so positions
 * are final when the input arrives.
 */
#include "ui/runtime/overlay_host.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/navigator.h"

namespace zelvo::ui {
namespace {

using test::clickAt;
using test::settle;

// Paints one colour and counts the clicks it receives.
class ClickPad : public Gtk::EventBox {
 public:
  ClickPad(const char* colour, int width, int height) {
    override_background_color(Gdk::RGBA(colour));
    set_size_request(width, height);
    signal_button_release_event().connect([this](GdkEventButton*) {
      ++clicks;
      return true;
    });
  }
  int clicks = 0;
};

class OverlayHostTest : public testing::Test {
 protected:
  OverlayHostTest() {
    setMotionEnabled(false);
    window_.set_default_size(640, 420);
    host_.add(navigator_);
    window_.add(host_);
    auto page = std::make_unique<ClickPad>("#2a6f97", 1, 1);
    page_ = page.get();
    navigator_.push(std::make_unique<PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window_);
  }
  ~OverlayHostTest() override { setMotionEnabled(true); }

  // Bottom centre, 24 above the edge: where a toast stands.
  static Gdk::Rectangle toastPlace(int width, int height, int naturalWidth, int naturalHeight) {
    // For a toast of 200 by 40 in the 640 by 420 window: x (640 - 200) / 2 = 220 and y 420 - 40 -
    // 24 = 356.
    return {(width - naturalWidth) / 2, height - naturalHeight - 24, naturalWidth, naturalHeight};
  }

  Gtk::Window window_;
  OverlayHost host_;
  Navigator navigator_;
  ClickPad* page_ = nullptr;
};

TEST_F(OverlayHostTest, EntryTakesClicksOnlyWhereItStands) {
  ClickPad toast("#ffcc00", 200, 40);
  // Declared after the toast, so the handle is destroyed first, while the widget still exists.
  auto entry = host_.show(toast, toastPlace);
  settle(window_);
  auto rect = host_.rectOf(toast);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, Gdk::Rectangle(220, 356, 200, 40));

  clickAt(window_, 320, 100);
  ASSERT_TRUE(test::runLoopUntil([&] { return page_->clicks == 1; })) << "the page below gets the click";
  clickAt(window_, 320, 376);
  ASSERT_TRUE(test::runLoopUntil([&] { return toast.clicks == 1; }));
  EXPECT_EQ(page_->clicks, 1);
  EXPECT_EQ(OverlayHost::of(*page_), &host_);
}

TEST_F(OverlayHostTest, InputRegionLetsClicksThroughElsewhereInTheEntry) {
  // A ring-like entry: a large box of which only its top-left corner takes input.
  ClickPad ring("#ffffff", 200, 200);
  auto entry = host_.show(ring, [](int, int, int w, int h) { return Gdk::Rectangle(20, 20, w, h); });
  // The region counts from the entry's own corner. With the entry at 20, 20 it covers 20 to 60 in
  // the window, so 30, 30 hits the ring, while 120, 120 is inside its box but goes to the page.
  entry->setInputRegion(Cairo::Region::create(Cairo::RectangleInt{0, 0, 40, 40}));
  settle(window_);

  clickAt(window_, 120, 120);
  ASSERT_TRUE(test::runLoopUntil([&] { return page_->clicks == 1; }));
  clickAt(window_, 30, 30);
  ASSERT_TRUE(test::runLoopUntil([&] { return ring.clicks == 1; }));
  EXPECT_EQ(page_->clicks, 1);
}

TEST_F(OverlayHostTest, EntriesLieAbovePopupsAndLeaveWithTheirHandle) {
  int dismissed = 0;
  auto card = std::make_unique<ClickPad>("#f4f1ea", 240, 140);
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  navigator_.push<int>(std::make_unique<PopupRoute>(std::move(card), PopupOptions{Gdk::RGBA("rgba(0,0,0,0.5)")}),
                       [&](std::optional<int>) { ++dismissed; });
  ClickPad toast("#ffcc00", 200, 40);
  auto entry = host_.show(toast, toastPlace);
  settle(window_);

  auto shot = test::saveScreenshot(window_, "overlay_toast_over_popup");
  ASSERT_TRUE(shot);
  EXPECT_EQ(test::pixelAt(shot, 320, 376), (test::Rgb{0xff, 0xcc, 0x00})) << "the toast is not dimmed by the scrim";
  // A black scrim at half opacity halves each channel: 42, 111 and 151 become 21, 55 and 75.
  EXPECT_EQ(test::pixelAt(shot, 20, 20), (test::Rgb{0x2a / 2, 0x6f / 2, 0x97 / 2})) << "the page is dimmed";
  EXPECT_EQ(test::pixelAt(shot, 320, 210), (test::Rgb{0xf4, 0xf1, 0xea})) << "the pop-up's card is drawn";

  clickAt(window_, 320, 376);
  ASSERT_TRUE(test::runLoopUntil([&] { return toast.clicks == 1; }));
  EXPECT_EQ(dismissed, 0) << "the click on the toast does not reach the scrim";

  entry.reset();
  EXPECT_EQ(toast.get_parent(), nullptr);
  settle(window_);
  // The same point as before: it lies below the card, which ends at y 280, so without the toast
  // the click reaches the scrim and dismisses the pop-up.
  clickAt(window_, 320, 376);
  ASSERT_TRUE(test::runLoopUntil([&] { return dismissed == 1; }));
}

TEST(OverlayHostLifetime, EntryOutlivingItsHostIsHarmless) {
  // Declared outside the block so that both the widget and its handle outlive the host.
  ClickPad toast("#ffcc00", 10, 10);
  std::unique_ptr<OverlayHost::Entry> entry;
  {
    OverlayHost host;
    entry = host.show(toast, nullptr);
    EXPECT_TRUE(entry->shown());
  }
  // The handle learns that its host is gone, and dropping it afterwards must not reach for that
  // host.
  EXPECT_FALSE(entry->shown());
  entry.reset();
}

}  // namespace
}  // namespace zelvo::ui
