/*
 * Opens side panels in a real window and checks where they stand, what closes them and what
 * closing leaves behind. The fixture nests an outer navigator in an overlay host in a window. An
 * open panel is one more route on that navigator and holds a second navigator for its own pages,
 * so the outer depth tells whether the panel is open and the inner one how many pages it has
 * stacked. Input goes to the window as synthetic clicks and keys, and the main loop runs before
 * results are read. The last test shows the panel's pages without a route, where closing is just a
 * call to the owner.
 */
#include "ui/widgets/side_panel.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "modal_test_support.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/overlay_host.h"
#include "ui/theme/fonts.h"
#include "ui/theme/panel_ground.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/confirmation_sheet.h"

namespace zelvo::ui {
namespace {

using test::clickAt;
using test::pressKey;
using test::settle;

// A panel page: a heading and a line of text on the panel's ground.
class PanelPage : public Gtk::Box {
 public:
  explicit PanelPage(const char* heading) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_margin_start(24);
    set_margin_top(24);
    title_.set_text(heading);
    title_.set_halign(Gtk::ALIGN_START);
    applyTextStyle(title_, theme::AppText::titleSm().withColor(theme::AppColors::textPrimary()));
    line_.set_text("Files on this phone, newest first.");
    line_.set_halign(Gtk::ALIGN_START);
    applyTextStyle(line_, theme::AppText::body().withColor(theme::AppColors::textSecondary()));
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(line_, Gtk::PACK_SHRINK);
    // Widgets start out hidden, so the page shows itself and both labels and whoever inserts it
    // need not.
    show_all();
  }

 private:
  Gtk::Label title_;
  Gtk::Label line_;
};

// Takes Escape while it has the focus, as an open menu in the overlay layer would.
class EscapeTaker : public Gtk::EventBox {
 public:
  EscapeTaker() {
    // An event box takes no focus by default, and key presses go to the focused widget, so without
    // this the press would never arrive here.
    set_can_focus(true);
    set_size_request(120, 40);
    add_events(Gdk::KEY_PRESS_MASK);
  }
  int taken = 0;

 protected:
  bool on_key_press_event(GdkEventKey* event) override {
    // False lets GTK pass the key on toward the parents; true, below, ends its journey here.
    if (event->keyval != GDK_KEY_Escape) return false;
    ++taken;
    return true;
  }
};

class SidePanelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }

  SidePanelTest() {
    // The setting is not part of the fixture and would outlast it, so the destructor turns motion
    // on again.
    setMotionEnabled(false);
    window_.set_default_size(900, 600);
    host_.add(navigator_);
    window_.add(host_);
    auto home = std::make_unique<Gtk::EventBox>();
    home->override_background_color(Gdk::RGBA("#2a6f97"));
    // The raw pointer is taken before the move: the route owns the box from then on, and home_
    // only borrows it.
    home_ = home.get();
    navigator_.push(std::make_unique<PageRoute>(std::move(home)));
    test::showAndWaitForDraw(window_);
  }
  ~SidePanelTest() override { setMotionEnabled(true); }

  // Opens a panel whose first page is recorded in `page_`; results land in `results_`.
  void open(SidePanelOptions options = {"Close files"}) {
    // ASSERT_TRUE returns from the function it stands in, so this helper must stay void, and a
    // failure here does not by itself end the calling test.
    ASSERT_TRUE(showSidePanel<int>(
        *home_,
        [this] {
          auto page = std::make_unique<PanelPage>("Files");
          // Borrowed from the panel that receives the page, and replaced at the next opening; do
          // not use it once its panel has gone.
          page_ = page.get();
          return page;
        },
        std::move(options), [this](std::optional<int> result) { results_.push_back(result); }));
    settle(window_);
  }

  // Measures the navigator around the page, not the page itself, whose margins of 24 would shrink
  // the rectangle. The origin is translated into window coordinates, so a panel 480 wide at the
  // right of a 900 window starts at x 420.
  Gdk::Rectangle pageRect() {
    int x = 0, y = 0;
    Gtk::Widget* pages = Navigator::of(*page_);
    pages->translate_coordinates(window_, 0, 0, x, y);
    return {x, y, pages->get_allocated_width(), pages->get_allocated_height()};
  }

  // Destroyed in reverse order: the navigator goes before the host that contains it, and the host
  // before the window.
  Gtk::Window window_;
  OverlayHost host_;
  Navigator navigator_;
  Gtk::EventBox* home_ = nullptr;
  PanelPage* page_ = nullptr;
  std::vector<std::optional<int>> results_;
};

TEST_F(SidePanelTest, StandsAtItsEdgeOrCoversANarrowWindow) {
  struct Case {
    const char* name;
    int windowWidth;
    SidePanelOptions options;
    Gdk::Rectangle expected;
  };
  // The first x is 900 - 480 = 420; in the third case 264 and 420 come back as x and width. The
  // narrow cases cover the whole window although the panel would still fit (480 in 599, and 264 +
  // 420 = 684 in 803), so the switch comes before the room runs out.
  const Case cases[] = {
      {"right panel", 900, {"Close files"}, {420, 0, 480, 600}},
      {"right panel, narrow window", 599, {"Close files"}, {0, 0, 599, 600}},
      {"notifications panel", 900, {"Close notifications", 264, true, 420}, {264, 0, 420, 600}},
      {"notifications panel, narrow window", 803, {"Close notifications", 264, true, 420}, {0, 0, 803, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.resize(c.windowWidth, 600);
    // The new width must be laid out before the panel opens, or the panel would be measured
    // against the previous case's window.
    settle(window_);
    open(c.options);
    EXPECT_EQ(pageRect(), c.expected);
    EXPECT_TRUE(SidePanel::contains(*page_));
    EXPECT_EQ(PanelGround::pageOf(*page_), theme::AppColors::navSurface());
    SidePanel::close(*page_);
    settle(window_);
    // Back to the home page alone; a panel left open would lie beneath the next case's.
    EXPECT_EQ(navigator_.depth(), 1u);
  }
  // The home page lies outside any panel, so the lookup finds none and the ground falls back to
  // the app's background.
  EXPECT_FALSE(SidePanel::contains(*home_));
  EXPECT_EQ(PanelGround::pageOf(*home_), theme::AppColors::bg());
}

TEST_F(SidePanelTest, PressOnTheScrimClosesItOnce) {
  open();
  ASSERT_EQ(navigator_.depth(), 2u);
  auto shot = test::saveScreenshot(window_, "side_panel_open");
  const auto surface = theme::AppColors::navSurface().argb();
  // The point is near the bottom right corner, inside the panel's 420 to 900 and far below its two
  // labels, so it shows bare ground. Red, green and blue are unpacked from bits 16, 8 and 0; the
  // shift binds tighter than the mask.
  EXPECT_EQ(test::pixelAt(shot, 880, 580),
            (test::Rgb{int(surface >> 16 & 0xFF), int(surface >> 8 & 0xFF), int(surface & 0xFF)}));

  // x 100 is left of the panel's edge at 420, so the press lands on the scrim. Closing this way
  // still delivers a result, an empty one.
  clickAt(window_, 100, 300);
  ASSERT_TRUE(test::runLoopUntil([&] { return results_.size() == 1; }));
  EXPECT_EQ(results_[0], std::nullopt);
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u);

  // A second close in the same moment (a press and an Escape) must not take the page below with it.
  open();
  Gtk::Widget* page = page_;
  // The loop does not run between the two calls, so the second one meets a panel whose close has
  // not yet settled.
  SidePanel::close(*page);
  SidePanel::close(*page);
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u);
  // One result per opening: the scrim's from above and a single one for the double close.
  EXPECT_EQ(results_.size(), 2u);
}

TEST_F(SidePanelTest, EscapeClosesTheWholePanelWhateverPageShows) {
  open();
  // This is the panel's own navigator. Pushing there raises the inner depth to 2 and leaves the
  // outer one alone, so an Escape that merely popped a page would leave the panel open and deliver
  // no result.
  Navigator* pages = Navigator::of(*page_);
  pages->push(std::make_unique<PageRoute>(std::make_unique<PanelPage>("Downloads")));
  settle(window_);
  ASSERT_EQ(pages->depth(), 2u);

  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return results_.size() == 1; }));
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u);
  pressKey(window_, GDK_KEY_Escape);
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u) << "nothing more to close";
}

TEST_F(SidePanelTest, WhatLiesAboveThePanelGetsEscapeFirst) {
  open();
  // A pop-up route above the panel (as a confirmation sheet is): the first Escape closes only it.
  int popupClosed = 0;
  auto card = std::make_unique<Gtk::EventBox>();
  card->set_size_request(240, 120);
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  // Pushed on the outer navigator, so the depths run home 1, panel 2, pop-up 3, and the first
  // Escape must bring it back to 2.
  navigator_.push<bool>(std::make_unique<PopupRoute>(std::move(card), PopupOptions{}),
                        [&](std::optional<bool>) { ++popupClosed; });
  settle(window_);
  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return popupClosed == 1; }));
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 2u);
  EXPECT_TRUE(results_.empty());

  // A focused widget in the overlay layer that takes Escape keeps it from the panel.
  EscapeTaker menu;
  auto entry = host_.show(menu, [](int, int, int w, int h) { return Gdk::Rectangle(40, 40, w, h); });
  settle(window_);
  // The focus decides who sees the key first; without it the press would not reach the menu's
  // handler.
  menu.grab_focus();
  pressKey(window_, GDK_KEY_Escape);
  settle(window_);
  EXPECT_EQ(menu.taken, 1);
  EXPECT_EQ(navigator_.depth(), 2u);
  // Giving up the entry takes the menu out of the layer, so the next Escape is the panel's again.
  entry.reset();
  settle(window_);

  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return results_.size() == 1; }));
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u);
}

TEST_F(SidePanelTest, EscapeWithAConfirmationSheetOverThePanelClosesOnlyTheSheet) {
  open();
  auto confirmed = test_support::watch(showConfirmationSheet(*page_, "Delete file?", "It cannot be brought back.", "Delete"));
  settle(window_);
  // The sheet was asked for from a page inside the panel, yet it counts on the outer navigator:
  // home, panel, sheet.
  ASSERT_EQ(navigator_.depth(), 3u);
  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return confirmed->settled(); }));
  // Escape answers the sheet with false, the same as not confirming.
  EXPECT_FALSE(*confirmed->value);
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 2u);
  EXPECT_TRUE(results_.empty());

  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return results_.size() == 1; }));
  // Read without settling first: by the time the result arrives the route must already be off the
  // navigator.
  EXPECT_EQ(navigator_.depth(), 1u);
}

TEST_F(SidePanelTest, PanelClosesWhenItsLastPagePops) {
  open();
  Navigator* pages = Navigator::of(*page_);
  pages->push(std::make_unique<PageRoute>(std::make_unique<PanelPage>("Downloads")));
  settle(window_);
  pages->pop();
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 2u) << "back to the first page, still open";

  // The first page is the last one left, so popping it ends the panel too: the outer depth falls
  // from 2 to 1 and a result is delivered.
  pages->pop();
  ASSERT_TRUE(test::runLoopUntil([&] { return results_.size() == 1; }));
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u);
}

TEST_F(SidePanelTest, CloseOutsideAPanelIsABackStep) {
  // With no panel around the widget, close goes back one step on the navigator that holds it. The
  // home page is the bottom one and stays; the pop-up further down is taken off.
  SidePanel::close(*home_);
  settle(window_);
  EXPECT_EQ(navigator_.depth(), 1u) << "nothing to go back from";

  int closed = 0;
  auto card = std::make_unique<Gtk::EventBox>();
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  Gtk::Widget* inside = card.get();
  navigator_.push<bool>(std::make_unique<PopupRoute>(std::move(card), PopupOptions{}),
                        [&](std::optional<bool>) { ++closed; });
  settle(window_);
  SidePanel::close(*inside);
  ASSERT_TRUE(test::runLoopUntil([&] { return closed == 1; }));
  EXPECT_EQ(navigator_.depth(), 1u);
}

TEST_F(SidePanelTest, EmbeddedPagesCloseThroughTheirOwner) {
  int closes = 0;
  Gtk::Widget* first = nullptr;
  // The owner here counts the requests and removes nothing, so the same embedded pages can be
  // closed in three ways: by the close call, by Escape and by popping their only page.
  SidePanelPages embedded({.firstPage =
                               [&] {
                                 auto page = std::make_unique<PanelPage>("Phone");
                                 first = page.get();
                                 return page;
                               },
                           .onClose = [&] { ++closes; },
                           .escapeCloses = true});
  // The entry is declared after the widget it shows, so it is released first when the test ends.
  auto entry = host_.show(embedded, [](int, int h, int, int) { return Gdk::Rectangle(0, 0, 360, h); });
  settle(window_);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(SidePanel::contains(*first));

  SidePanel::close(*first);
  EXPECT_EQ(closes, 1);
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_EQ(closes, 2);
  embedded.pages().pop();
  // The first two requests are checked at once; the one that follows a pop is waited for in the
  // loop.
  ASSERT_TRUE(test::runLoopUntil([&] { return closes == 3; }));
}

}  // namespace
}  // namespace zelvo::ui
