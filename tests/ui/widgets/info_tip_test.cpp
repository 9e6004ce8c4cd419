#include "ui/widgets/info_tip.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/fonts.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {
namespace {

using std::chrono::milliseconds;
using test::clickAt;
using test::movePointerTo;
using test::pressKey;
using test::settle;

constexpr const char* kText =
    "Keeps the phone's picture sharp on slow links by lowering the frame rate before the resolution.";

// A settings row: a label with its info mark, as the settings rows build it.
std::unique_ptr<InfoHost> infoRow(const char* title) {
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
    overrideReducedMotion(true);
    setMotionEnabled(false);
    window_.set_default_size(700, 500);
    // The page's ground: a fixed layout paints none of its own.
    auto page = std::make_unique<Gtk::EventBox>();
    page->override_background_color(Gdk::RGBA("#1b1d17"));
    auto* rows = Gtk::make_managed<Gtk::Fixed>();
    rows->put(*top_, 40, 40);
    rows->put(*second_, 40, 120);
    rows->put(*bottom_, 40, 460);
    page->add(*rows);
    page->show_all();
    host_.add(navigator_);
    window_.add(host_);
    navigator_.push(std::make_unique<PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window_);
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
    auto r = inWindow(*button.card());
    return {r.get_x() + 34, r.get_y() + 34, r.get_width() - 68, r.get_height() - 68};
  }
  void pointAt(Gtk::Widget& widget) {
    auto r = inWindow(widget);
    movePointerTo(window_, r.get_x() + r.get_width() / 2, r.get_y() + r.get_height() / 2);
  }

  test::VirtualTime time_;
  std::unique_ptr<InfoHost> top_ = infoRow("Smooth on slow links");
  std::unique_ptr<InfoHost> second_ = infoRow("Phone sound");
  std::unique_ptr<InfoHost> bottom_ = infoRow("Keep the screen on");
  Gtk::Window window_;
  OverlayHost host_;
  Navigator navigator_;
};

TEST_F(InfoTipTest, ButtonSitsOnTheMarkAndAMarkOutsideAHostTakesNoSpace) {
  InfoMark* mark = nullptr;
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
  EXPECT_EQ(button.get_x() + 17, at.get_x() + 8);
  EXPECT_EQ(button.get_y() + 17, at.get_y() + 8);

  InfoMark loose;
  int minimum = 0, natural = 0;
  loose.get_preferred_width(minimum, natural);
  EXPECT_EQ(natural, 0);

  InfoHost bare("Title", "Text", std::make_unique<Gtk::Label>("No mark here"));
  EXPECT_FALSE(bare.button().get_visible());
}

TEST_F(InfoTipTest, HoverOpensBelowAndStaysWhileOnTheCard) {
  InfoButton& button = top_->button();
  pointAt(button);
  time_.clock.advance(milliseconds(249));
  EXPECT_FALSE(button.isShowing());
  time_.clock.advance(milliseconds(1));
  ASSERT_TRUE(button.isShowing());
  EXPECT_FALSE(button.isPinned());
  settle(window_);
  const auto box = inWindow(button);
  const auto card = cardBody(button);
  EXPECT_EQ(card.get_y(), box.get_y() + 7 + 20 + 6) << "6 under the 20 px box";
  EXPECT_EQ(card.get_x(), box.get_x() + 17 - 22);
  EXPECT_LE(card.get_width(), 320);
  test::saveScreenshot(window_, "info_card");

  // Onto the card within 150 ms: it stays.
  movePointerTo(window_, card.get_x() + 40, card.get_y() + card.get_height() / 2);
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
  const auto before = cardBody(button);
  const auto box = inWindow(button);
  clickAt(window_, box.get_x() + 17, box.get_y() + 17);
  EXPECT_TRUE(button.isPinned());
  settle(window_);
  EXPECT_EQ(cardBody(button), before);
  clickAt(window_, box.get_x() + 17, box.get_y() + 17);
  EXPECT_FALSE(button.isShowing());

  // Pinned, then a press elsewhere closes it.
  clickAt(window_, box.get_x() + 17, box.get_y() + 17);
  ASSERT_TRUE(button.isPinned());
  clickAt(window_, 600, 300);
  ASSERT_TRUE(test::runLoopUntil([&] { return !button.isShowing(); }));
}

TEST_F(InfoTipTest, KeyboardOpensPinnedEscapeAndTabbingAwayClose) {
  InfoButton& button = top_->button();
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
  EXPECT_TRUE(second_->button().has_focus());
}

TEST_F(InfoTipTest, OneCardAtATimeAboveNearTheBottomAndResizeCloses) {
  InfoButton& first = top_->button();
  InfoButton& last = bottom_->button();
  first.grab_focus();
  first.toggle();
  ASSERT_TRUE(first.isShowing());
  last.toggle();
  EXPECT_FALSE(first.isShowing());
  ASSERT_TRUE(last.isShowing());
  settle(window_);
  const auto card = cardBody(last);
  EXPECT_EQ(card.get_y() + card.get_height(), inWindow(last).get_y() + 7 - 6) << "above, 6 over the box";

  window_.resize(680, 480);
  ASSERT_TRUE(test::runLoopUntil([&] { return !last.isShowing(); }));
}

TEST_F(InfoTipTest, EscapeInAPanelClosesTheCardBeforeThePanel) {
  int closed = 0;
  InfoButton* inPanel = nullptr;
  ASSERT_TRUE(showSidePanel<int>(
      *top_,
      [&] {
        auto row = infoRow("Auto rotate");
        inPanel = &row->button();
        return row;
      },
      {"Close phone settings"}, [&](std::optional<int>) { ++closed; }));
  settle(window_);
  ASSERT_NE(inPanel, nullptr);
  inPanel->toggle();
  ASSERT_TRUE(inPanel->isPinned());

  pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(inPanel->isShowing());
  settle(window_);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(navigator_.depth(), 2u);

  pressKey(window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return closed == 1; }));
}

}  // namespace
}  // namespace zelvo::ui
