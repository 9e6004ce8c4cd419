/*
 * Drives HoverRing with synthetic pointer input over two tiles in a real window and checks when
 * the ring opens, where its buttons stand and what closes it. The open and close delays run on a
 * virtual clock, so a test moves the pointer and then advances time to the millisecond; layout,
 * clicks and resizes go through the GTK main loop. isOpen tells whether the ring is meant to be
 * open, isShown whether it is still on screen, and fan how far it has spread. The fixture asks for
 * reduced motion, so a test about the animation has to lift that first.
 */
#include "ui/widgets/hover_ring.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/fonts.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {
namespace {

using std::chrono::milliseconds;
using test::movePointerTo;
using test::settle;

// The position checks take the picture's centre from these two: 100 and 60 from its top left
// corner.
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 120;

// A phone tile: a picture (the anchor) over a name line, inside a ring.
struct Tile {
  // The actions callback copies the list behind the pointer when it is called, so a test can clear
  // or refill the vector after the tile is built. The vector has to outlive the tile.
  explicit Tile(std::vector<RingAction>* actions, const char* name = "Pixel 7 · Frankfurt")
      : ring({.actions = [actions] { return *actions; },
              .lifted =
                  [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
                    roundedRectangle(canvas->cobj(), 0, 0, w, h, 9);
                    setSourceColor(canvas->cobj(), theme::AppColors::accent());
                    cairo_fill(canvas->cobj());
                  },
              .caption =
                  [name] {
                    auto label = std::make_unique<Gtk::Label>(name);
                    applyTextStyle(*label, theme::AppText::label().withColor(theme::AppColors::textPrimary()));
                    return label;
                  }}) {
    picture.set_size_request(kPictureWidth, kPictureHeight);
    picture.override_background_color(Gdk::RGBA("#3b4a2a"));
    anchor.add(picture);
    label.set_text(name);
    column.pack_start(anchor, Gtk::PACK_SHRINK);
    column.pack_start(label, Gtk::PACK_SHRINK);
    ring.add(column);
    ring.show_all();
  }
  // Declared first and so destroyed last, after the widgets packed inside it.
  HoverRing ring;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 6};
  HoverRingAnchor anchor;
  Gtk::EventBox picture;
  Gtk::Label label;
};

class HoverRingTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }

  HoverRingTest() {
    // Both switches live outside the fixture, so the destructor has to put them back for the tests
    // that follow. With reduced motion the ring leaves the screen as soon as it closes, with no
    // animation to wait for.
    overrideReducedMotion(true);
    setMotionEnabled(false);
    window_.set_default_size(900, 600);
    // The page's ground: a fixed layout paints none of its own.
    auto home = std::make_unique<Gtk::EventBox>();
    home->override_background_color(Gdk::RGBA("#1b1d17"));
    auto* tiles = Gtk::make_managed<Gtk::Fixed>();
    tiles->put(first_.ring, 120, 160);
    tiles->put(second_.ring, 660, 160);
    home->add(*tiles);
    home->show_all();
    host_.add(navigator_);
    window_.add(host_);
    navigator_.push(std::make_unique<PageRoute>(std::move(home)));
    test::showAndWaitForDraw(window_);
    // Parked in the corner off both tiles, so the first pointAt in a test counts as entering a
    // tile.
    movePointerTo(window_, 5, 5);
  }
  ~HoverRingTest() override {
    overrideReducedMotion(std::nullopt);
    setMotionEnabled(true);
  }

  // The handlers keep the pointer, so the vector must live as long as the actions. The third
  // action has no handler but still gets a button: the tests expect three.
  static std::vector<RingAction> threeActions(std::vector<Gdk::Rectangle>* pressed) {
    auto record = [pressed](const Gdk::Rectangle& r) { pressed->push_back(r); };
    return {{"Phone settings", &icons::sliders, record}, {"Restart", &icons::clock, record}, {"Files", &icons::folder, nullptr}};
  }

  // Gives the widget's rectangle in window_ coordinates, the ones movePointerTo and clickAt are
  // used with here. The widget must be laid out inside window_ at the time of the call.
  Gdk::Rectangle inWindow(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window_, 0, 0, x, y);
    return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
  }
  void pointAt(Gtk::Widget& widget) {
    auto r = inWindow(widget);
    movePointerTo(window_, r.get_x() + r.get_width() / 2, r.get_y() + r.get_height() / 2);
  }

  // The order matters: pressed_ comes before the action lists that point to it, those before the
  // tiles that read them, and time_ and window_ before the clock scope that uses both.
  test::VirtualTime time_;
  std::vector<Gdk::Rectangle> pressed_;
  std::vector<RingAction> actions_ = threeActions(&pressed_);
  std::vector<RingAction> otherActions_ = threeActions(&pressed_);
  Tile first_{&actions_};
  Tile second_{&otherActions_, "Galaxy S23 · Virginia"};
  Gtk::Window window_;
  ClockScope clockScope_{window_, &time_.clock};
  OverlayHost host_;
  Navigator navigator_;
};

TEST_F(HoverRingTest, OpensAfterRestingAndClosesAfterLeavingTileAndRing) {
  pointAt(first_.picture);
  // The open delay is 150 ms: still closed at 149, open one millisecond later.
  time_.clock.advance(milliseconds(149));
  EXPECT_FALSE(first_.ring.isOpen());
  time_.clock.advance(milliseconds(1));
  ASSERT_TRUE(first_.ring.isOpen());
  settle(window_);
  EXPECT_TRUE(first_.ring.isShown());
  EXPECT_DOUBLE_EQ(first_.ring.fan(), 1.0);
  auto buttons = first_.ring.buttons();
  ASSERT_EQ(buttons.size(), 3u);

  // The column stands right of the raised picture, centred on it, 46 apart.
  const auto picture = inWindow(first_.picture);
  const auto top = inWindow(*buttons[0]);
  const auto middle = inWindow(*buttons[1]);
  // A button is 36 wide, so adding 18 gives its centre, which must lie 100 + 141 = 241 right of
  // the picture's left edge.
  EXPECT_EQ(middle.get_x() + 18, picture.get_x() + kPictureWidth / 2 + 141);
  EXPECT_EQ(middle.get_y() + 18, picture.get_y() + kPictureHeight / 2);
  EXPECT_EQ(middle.get_y() - top.get_y(), 46);
  test::saveScreenshot(window_, "hover_ring_open");

  // From the tile onto a button within 120 ms: still open.
  time_.clock.advance(milliseconds(10));
  pointAt(*buttons[2]);
  // 500 ms is well past the 120 ms close delay, so a countdown left running since the pointer quit
  // the tile would have closed the ring by now.
  time_.clock.advance(milliseconds(500));
  EXPECT_TRUE(first_.ring.isOpen());

  // Resting 120 ms outside both closes it.
  movePointerTo(window_, 450, 560);
  time_.clock.advance(milliseconds(119));
  EXPECT_TRUE(first_.ring.isOpen());
  time_.clock.advance(milliseconds(1));
  EXPECT_FALSE(first_.ring.isOpen());
  EXPECT_FALSE(first_.ring.isShown());
}

TEST_F(HoverRingTest, ClosingAnimatesOutBeforeLeavingTheLayer) {
  overrideReducedMotion(false);
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  ASSERT_TRUE(first_.ring.isOpen());
  // The fan takes time now. Waiting for the full spread makes the close below start from 1.0 and
  // run the whole way back.
  ASSERT_TRUE(test::runLoopUntil([&] { return first_.ring.fan() >= 1.0; }));
  movePointerTo(window_, 450, 560);
  time_.clock.advance(milliseconds(120));
  // isOpen turns false at once, while isShown stays true until the buttons have fanned back to 0.
  EXPECT_FALSE(first_.ring.isOpen());
  EXPECT_TRUE(first_.ring.isShown()) << "still fanning in";
  ASSERT_TRUE(test::runLoopUntil([&] { return !first_.ring.isShown(); }));
  EXPECT_DOUBLE_EQ(first_.ring.fan(), 0.0);
}

TEST_F(HoverRingTest, NoRingWithoutActionsOrUnderAPopup) {
  // The tile's callback now returns an empty list, and even 1000 ms of rest, far over the 150
  // needed, must show nothing.
  actions_.clear();
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(1000));
  EXPECT_FALSE(first_.ring.isShown());

  // Leaves the tile first, so the next pointAt is a fresh rest with the actions back in place.
  movePointerTo(window_, 5, 5);
  actions_ = threeActions(&pressed_);
  auto card = std::make_unique<Gtk::EventBox>();
  card->set_size_request(40, 40);
  // Aligned to the end both ways, the 40 by 40 card stays clear of the first tile, so it is the
  // open popup and not a card under the pointer that keeps the ring shut.
  card->set_halign(Gtk::ALIGN_END);
  card->set_valign(Gtk::ALIGN_END);
  navigator_.push(std::make_unique<PopupRoute>(std::move(card), PopupOptions{}));
  settle(window_);
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(1000));
  EXPECT_FALSE(first_.ring.isShown());
}

TEST_F(HoverRingTest, PressingAButtonClosesTheRingAndPassesItsRectangle) {
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  settle(window_);
  auto buttons = first_.ring.buttons();
  ASSERT_EQ(buttons.size(), 3u);
  // Measured before the press, because the button goes away with the ring.
  const auto where = inWindow(*buttons[0]);
  test::clickAt(window_, where.get_x() + 18, where.get_y() + 18);
  ASSERT_TRUE(test::runLoopUntil([&] { return pressed_.size() == 1; }));
  EXPECT_FALSE(first_.ring.isOpen());
  int originX = 0, originY = 0;
  window_.get_window()->get_origin(originX, originY);
  // The handler gets root coordinates: the window's origin on the screen plus the button's place
  // in the window. With an origin of 30, 40 and a button at 343, 156 that is 373, 196, size 36 by
  // 36.
  EXPECT_EQ(pressed_[0], Gdk::Rectangle(originX + where.get_x(), originY + where.get_y(), 36, 36));

  // The button stood beside the tile, so resting there again may reopen the ring.
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  EXPECT_TRUE(first_.ring.isOpen());
}

TEST_F(HoverRingTest, PressOnTheTileKeepsItClosedUntilThePointerLeaves) {
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  ASSERT_TRUE(first_.ring.isOpen());
  const auto picture = inWindow(first_.picture);
  test::clickAt(window_, picture.get_x() + 20, picture.get_y() + 20);
  EXPECT_FALSE(first_.ring.isShown());
  // The pointer still rests on the tile, yet the 150 ms delay must not open the ring again after a
  // press.
  time_.clock.advance(milliseconds(1000));
  EXPECT_FALSE(first_.ring.isOpen());

  // Leaving ends that hold, so the next rest opens the ring as usual.
  movePointerTo(window_, 450, 560);
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  EXPECT_TRUE(first_.ring.isOpen());
}

TEST_F(HoverRingTest, OneRingAtATimeAndOutsideEventsCloseIt) {
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  ASSERT_TRUE(first_.ring.isOpen());
  // Straight onto the other tile: it opens after its delay and the first one closes.
  pointAt(second_.picture);
  // The first ring's 120 ms close delay runs out before the second's 150 ms open delay does, so at
  // 150 one is open and the other closed.
  time_.clock.advance(milliseconds(150));
  EXPECT_TRUE(second_.ring.isOpen());
  EXPECT_FALSE(first_.ring.isOpen());
  settle(window_);

  // The second tile stands near the right edge: its column opens on the left.
  auto buttons = second_.ring.buttons();
  ASSERT_FALSE(buttons.empty());
  // On the right the buttons would be centred at 660 + 100 + 141 = 901, past the 900 wide window,
  // so the column changes sides.
  EXPECT_LT(inWindow(*buttons[0]).get_x(), inWindow(second_.picture).get_x());

  // A static call, so it finds the open ring without being told which. The pointer is still over
  // the second tile.
  HoverRing::closeOpen();
  EXPECT_FALSE(second_.ring.isShown());

  movePointerTo(window_, 450, 560);
  pointAt(first_.picture);
  time_.clock.advance(milliseconds(150));
  ASSERT_TRUE(first_.ring.isOpen());
  // The new size reaches the widgets through the main loop, hence the wait instead of an immediate
  // check.
  window_.resize(880, 580);
  ASSERT_TRUE(test::runLoopUntil([&] { return !first_.ring.isShown(); }));
}

}  // namespace
}  // namespace zelvo::ui
