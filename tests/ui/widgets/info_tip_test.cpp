/*
 * Checks the info button that opens a card of help text, first in rows built by hand and then in
 * the kit's own settings rows. Hovering opens the card after 250 ms and leaving closes it after
 * 150; a click, a key press or toggle opens it pinned, and it then stays until something dismisses
 * it. Delays run on a virtual clock that the tests advance, while layout and resizes pass through
 * the main loop. The last test covers how a row offers the text to screen readers: through the
 * button, or as a description on the row or its switch.
 */
#include "ui/widgets/info_tip.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/fonts.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/press_helpers.h"
#include "ui/widgets/setting_row.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {
namespace {

using std::chrono::milliseconds;
using test::clickAt;
using test::movePointerTo;
using test::pressKey;
using test::settle;

// Shared by all rows, and compared word for word with the accessible descriptions further down.
constexpr const char* kText =
    "Keeps the phone's picture sharp on slow links by lowering the frame rate before the resolution.";

// A settings row: a label with its info mark, as the settings rows build it.
std::unique_ptr<InfoHost> infoRow(const char* title) {
  // The same style goes to the label and to the InfoLabel around it, which adds the mark. The
  // InfoHost on the outside holds the button that opens the card.
  const auto style = theme::AppText::rowTitle().withColor(theme::AppColors::textPrimary());
  auto label = std::make_unique<Gtk::Label>(title);
  applyTextStyle(*label, style);
  auto host = std::make_unique<InfoHost>(title, kText, std::make_unique<InfoLabel>(std::move(label), style));
  host->set_halign(Gtk::ALIGN_START);
  host->show_all();
  return host;
}

class InfoTipTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }

  InfoTipTest() {
    // With reduced motion a card is gone as soon as its state changes, so closing can be checked
    // right after the input. The destructor must undo both overrides, as they outlive the fixture.
    overrideReducedMotion(true);
    setMotionEnabled(false);
    window_.set_default_size(700, 500);
    // The page's ground: a fixed layout paints none of its own.
    auto page = std::make_unique<Gtk::EventBox>();
    page->override_background_color(Gdk::RGBA("#1b1d17"));
    auto* rows = Gtk::make_managed<Gtk::Fixed>();
    rows->put(*top_, 40, 40);
    rows->put(*second_, 40, 120);
    // This row's top is 40 above the bottom edge of the 500 high window, too little for a card
    // below it.
    rows->put(*bottom_, 40, 460);
    page->add(*rows);
    page->show_all();
    host_.add(navigator_);
    window_.add(host_);
    navigator_.push(std::make_unique<PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window_);
    // Away from the rows, so no hover countdown is running when a test begins.
    movePointerTo(window_, 600, 300);
  }
  ~InfoTipTest() override {
    overrideReducedMotion(std::nullopt);
    setMotionEnabled(true);
  }

  Gdk::Rectangle inWindow(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window_, 0, 0, x, y);
    return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
  }
  // The card's own body: its widget less the room for its shadow.
  Gdk::Rectangle cardBody(InfoButton& button) {
    // The shadow takes 34 on each side, 68 over both: a widget 388 wide has a body of 320. The
    // card is dereferenced unchecked, so call this for a button that is showing.
    auto r = inWindow(*button.card());
    return {r.get_x() + 34, r.get_y() + 34, r.get_width() - 68, r.get_height() - 68};
  }
  void pointAt(Gtk::Widget& widget) {
    auto r = inWindow(widget);
    movePointerTo(window_, r.get_x() + r.get_width() / 2, r.get_y() + r.get_height() / 2);
  }

  // The clock is declared before the scope that points to it, so it is still there when the scope
  // is torn down. The rows belong to the fixture as well: the fixed layout holds them without
  // owning them.
  test::VirtualTime time_;
  std::unique_ptr<InfoHost> top_ = infoRow("Smooth on slow links");
  std::unique_ptr<InfoHost> second_ = infoRow("Phone sound");
  std::unique_ptr<InfoHost> bottom_ = infoRow("Keep the screen on");
  Gtk::Window window_;
  ClockScope clockScope_{window_, &time_.clock};
  OverlayHost host_;
  Navigator navigator_;
};

TEST_F(InfoTipTest, ButtonSitsOnTheMarkAndAMarkOutsideAHostTakesNoSpace) {
  InfoMark* mark = nullptr;
  // Walks the widget tree down from the host. It is a std::function because a plain lambda cannot
  // call itself by name, and it keeps the last mark it finds.
  std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
    if (auto* m = dynamic_cast<InfoMark*>(&w)) mark = m;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (auto* child : c->get_children()) find(*child);
    }
  };
  find(*top_);
  ASSERT_NE(mark, nullptr);
  const auto at = inWindow(*mark);
  const auto button = inWindow(top_->button());
  EXPECT_EQ(at.get_width(), 16);
  EXPECT_EQ(button.get_width(), 34);
  // Both centres must meet: half of the 34 wide button is 17, half of the 16 wide mark is 8. The
  // button thus reaches 9 past the mark on each side.
  EXPECT_EQ(button.get_x() + 17, at.get_x() + 8);
  EXPECT_EQ(button.get_y() + 17, at.get_y() + 8);

  // This mark is placed in no InfoHost, so there is no button to open a card with and it asks for
  // no width.
  InfoMark loose;
  int minimum = 0, natural = 0;
  loose.get_preferred_width(minimum, natural);
  EXPECT_EQ(natural, 0);

  // The reverse case: a host whose child contains no mark keeps its button hidden.
  InfoHost bare("Title", "Text", std::make_unique<Gtk::Label>("No mark here"));
  EXPECT_FALSE(bare.button().get_visible());
}

TEST_F(InfoTipTest, HoverOpensBelowAndStaysWhileOnTheCard) {
  InfoButton& button = top_->button();
  pointAt(button);
  // One millisecond short of the 250 ms hover delay.
  time_.clock.advance(milliseconds(249));
  EXPECT_FALSE(button.isShowing());
  time_.clock.advance(milliseconds(1));
  ASSERT_TRUE(button.isShowing());
  // A card opened by hover is not pinned, which is why leaving it can close it.
  EXPECT_FALSE(button.isPinned());
  settle(window_);
  const auto box = inWindow(button);
  const auto card = cardBody(button);
  // The drawn box is 20 of the button's 34, so it starts 7 down and ends at 27; with the gap of 6
  // the card's body begins 33 below the button's top.
  EXPECT_EQ(card.get_y(), box.get_y() + 7 + 20 + 6) << "6 under the 20 px box";
  // The body starts 22 left of the button's centre, which puts it 5 left of the button itself.
  EXPECT_EQ(card.get_x(), box.get_x() + 17 - 22);
  EXPECT_LE(card.get_width(), 320);
  test::saveScreenshot(window_, "info_card");

  // Onto the card within 150 ms: it stays.
  movePointerTo(window_, card.get_x() + 40, card.get_y() + card.get_height() / 2);
  // Much longer than the 150 ms close delay, so reaching the card must have stopped the countdown.
  time_.clock.advance(milliseconds(1000));
  EXPECT_TRUE(button.isShowing());

  movePointerTo(window_, 600, 300);
  time_.clock.advance(milliseconds(149));
  EXPECT_TRUE(button.isShowing());
  time_.clock.advance(milliseconds(1));
  EXPECT_FALSE(button.isShowing());
}

TEST_F(InfoTipTest, ClickPinsWithoutMovingAndClickAgainCloses) {
  InfoButton& button = top_->button();
  pointAt(button);
  time_.clock.advance(milliseconds(250));
  settle(window_);
  // The place of the hover card, kept to show that pinning leaves it where it is.
  const auto before = cardBody(button);
  const auto box = inWindow(button);
  // The card is already open by hover, so this click pins it instead of closing it. The same click
  // on a pinned card closes it.
  clickAt(window_, box.get_x() + 17, box.get_y() + 17);
  EXPECT_TRUE(button.isPinned());
  settle(window_);
  EXPECT_EQ(cardBody(button), before);
  clickAt(window_, box.get_x() + 17, box.get_y() + 17);
  EXPECT_FALSE(button.isShowing());

  // Pinned, then a press elsewhere closes it.
  clickAt(window_, box.get_x() + 17, box.get_y() + 17);
  // The clock has not moved since the card closed, so the click opened it directly, without the
  // hover delay.
  ASSERT_TRUE(button.isPinned());
  clickAt(window_, 600, 300);
  ASSERT_TRUE(test::runLoopUntil([&] { return !button.isShowing(); }));
}

TEST_F(InfoTipTest, KeyboardOpensPinnedEscapeAndTabbingAwayClose) {
  InfoButton& button = top_->button();
  // Focus stays on the button through the Escape below, which is why Return can open the card
  // again without a second grab_focus.
  button.grab_focus();
  pressKey(window_, GDK_KEY_space);
  ASSERT_TRUE(button.isShowing());
  EXPECT_TRUE(button.isPinned());
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(button.isShowing());

  pressKey(window_, GDK_KEY_Return);
  ASSERT_TRUE(button.isPinned());
  pressKey(window_, GDK_KEY_Tab);
  EXPECT_FALSE(button.isShowing());
  // Tab goes on to the next row's button.
  EXPECT_TRUE(second_->button().has_focus());
}

TEST_F(InfoTipTest, OneCardAtATimeAboveNearTheBottomAndResizeCloses) {
  InfoButton& first = top_->button();
  InfoButton& last = bottom_->button();
  first.grab_focus();
  first.toggle();
  ASSERT_TRUE(first.isShowing());
  // Opening one card closes the other, even though the first was opened by toggle, which pins it.
  last.toggle();
  EXPECT_FALSE(first.isShowing());
  ASSERT_TRUE(last.isShowing());
  settle(window_);
  const auto card = cardBody(last);
  // The drawn box starts 7 below the button's top, so with a gap of 6 the body's bottom edge lies
  // 7 - 6 = 1 below that top.
  EXPECT_EQ(card.get_y() + card.get_height(), inWindow(last).get_y() + 7 - 6) << "above, 6 over the box";

  window_.resize(680, 480);
  ASSERT_TRUE(test::runLoopUntil([&] { return !last.isShowing(); }));
}

TEST_F(InfoTipTest, EscapeInAPanelClosesTheCardBeforeThePanel) {
  int closed = 0;
  InfoButton* inPanel = nullptr;
  // The builder hands the row over to the panel. The row sits on the heap, so the button pointer
  // taken before it is returned stays valid while the panel keeps the row.
  ASSERT_TRUE(showSidePanel<int>(
      *top_,
      [&] {
        auto row = infoRow("Auto rotate");
        inPanel = &row->button();
        return row;
      },
      {"Close phone settings"}, [&](std::optional<int>) { ++closed; }));
  settle(window_);
  // Set by the builder, so it is null until the panel has built its content.
  ASSERT_NE(inPanel, nullptr);
  inPanel->toggle();
  ASSERT_TRUE(inPanel->isPinned());

  // The first Escape goes to the card alone: the panel's callback has not run and the navigator
  // still holds two routes, the page and the panel.
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(inPanel->isShowing());
  settle(window_);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(navigator_.depth(), 2u);

  // With no card left, Escape reaches the panel. The callback refers to the local counter, so the
  // test waits for it before returning.
  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return closed == 1; }));
}


// The kit's rows with an info text host the mark and its button themselves.
class RowInfoTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }

  RowInfoTest() {
    overrideReducedMotion(true);
    setMotionEnabled(false);
    window_.set_default_size(560, 400);
    column_.pack_start(plain_, false, false);
    column_.pack_start(switchRow_, false, false);
    column_.pack_start(setting_, false, false);
    column_.show_all();
    host_.add(navigator_);
    window_.add(host_);
    auto page = std::make_unique<Gtk::EventBox>();
    page->override_background_color(Gdk::RGBA("#1b1d17"));
    page->add(column_);
    page->show_all();
    navigator_.push(std::make_unique<PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window_);
    movePointerTo(window_, 540, 390);
  }
  ~RowInfoTest() override {
    overrideReducedMotion(std::nullopt);
    setMotionEnabled(true);
  }

  Gdk::Rectangle inWindow(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window_, 0, 0, x, y);
    return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
  }

  test::VirtualTime time_;
  Gtk::Window window_;
  ClockScope clockScope_{window_, &time_.clock};
  OverlayHost host_;
  Navigator navigator_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  SettingsRow plain_{{.info = std::string(kText), .title = "Smooth on slow links"}};
  // Must come before switchRow_, which is given its address. The switch stays owned by the
  // fixture.
  AppSwitch toggle_{{.value = true}};
  SettingsRow switchRow_{{.info = std::string(kText), .title = "Phone sound", .trailing = &toggle_}};
  // Unlike the switch above, the control here is handed over to the row through a unique_ptr.
  SettingRow setting_{{.title = "Keep the screen on", .info = std::string(kText),
                       .control = std::make_unique<Gtk::Label>("On")}};
};

TEST_F(RowInfoTest, RowsShowTheMarkAndOpenTheCardByPointerAndKeyboard) {
  for (InfoHost* host : {plain_.infoHost(), switchRow_.infoHost(), setting_.infoHost()}) {
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->button().get_visible());
  }
  // Taken before the pointer moves onto the button, so no hover effect or card changes the pixels
  // probed below.
  const auto shot = test::saveScreenshot(window_, "settings_rows_info");
  ASSERT_TRUE(shot);
  // The mark's ring is drawn in a light ink on the dark ground, right of the title.
  InfoButton& button = plain_.infoHost()->button();
  const auto box = inWindow(button);
  // A point 4 from the window's left edge, at the button's height, serves as the background
  // colour.
  const auto ground = test::pixelAt(shot, 4, box.get_y() + 2);
  bool inked = false;
  // Scans the button's middle line from 8 to 25. The 16 wide mark is centred at 17 and covers 9 to
  // 24, so its ring has to be crossed; one clear hit is enough.
  for (int dx = 8; dx < 26 && !inked; ++dx) {
    const auto p = test::pixelAt(shot, box.get_x() + dx, box.get_y() + 17);
    // The differences of the three channels are added up: 31 in each gives 93 and counts as ink,
    // 30 in each gives 90 and does not.
    inked = std::abs(p.r - ground.r) + std::abs(p.g - ground.g) + std::abs(p.b - ground.b) > 90;
  }
  EXPECT_TRUE(inked) << "no mark drawn on the row";
  EXPECT_GT(box.get_x(), inWindow(plain_).get_x() + 100) << "the mark follows the title";

  // Hover opens the card.
  movePointerTo(window_, box.get_x() + 17, box.get_y() + 17);
  time_.clock.advance(milliseconds(250));
  EXPECT_TRUE(button.isShowing());
  movePointerTo(window_, 540, 390);
  // 400 ms covers the 150 ms close delay with room to spare.
  time_.clock.advance(milliseconds(400));
  EXPECT_FALSE(button.isShowing());

  // So does the keyboard, on the setting row's button.
  InfoButton& other = setting_.infoHost()->button();
  other.grab_focus();
  pressKey(window_, GDK_KEY_space);
  EXPECT_TRUE(other.isPinned());
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(other.isShowing());
}

TEST_F(RowInfoTest, AWholeRowCarriesTheTextAsItsHintAndHidesTheButton) {
  const auto role = [](Gtk::Widget& w) { return atk_object_get_role(w.get_accessible()->gobj()); };
  // A plain row is not announced as a whole: its button is reachable.
  EXPECT_TRUE(plain_.infoInSemantics());
  EXPECT_EQ(role(plain_.infoHost()->button()), ATK_ROLE_PUSH_BUTTON);
  // A switch row is: the button is left out and the switch's name carries the text as its hint.
  EXPECT_FALSE(switchRow_.infoInSemantics());
  // The redundant role marks the button as a repeat of something announced elsewhere.
  EXPECT_EQ(role(switchRow_.infoHost()->button()), ATK_ROLE_REDUNDANT_OBJECT);
  // Climbs from the switch to the widget that names it. The loop ends at null when there is none,
  // and the assertion then stops the test before the pointer is used.
  Gtk::Widget* named = toggle_.get_parent();
  while (named != nullptr && !dynamic_cast<RowNamesSwitch*>(named)) named = named->get_parent();
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->get_accessible()->get_description(), kText);
  // A tappable row is announced as a whole too; one that hosts its own controls is not.
  SettingsRow tappable({.info = std::string(kText), .title = "Plan", .onTap = [] {}});
  EXPECT_FALSE(tappable.infoInSemantics());
  // The surface that takes the taps carries the text in place of the button.
  EXPECT_EQ(tappable.surface()->get_accessible()->get_description(), kText);
  // The tap handler is there as before, but hostsControls turns the result around, so the info
  // button stays reachable.
  SettingsRow hosting({.info = std::string(kText), .hostsControls = true, .title = "Card", .onTap = [] {}});
  EXPECT_TRUE(hosting.infoInSemantics());
}

}  // namespace
}  // namespace zelvo::ui
