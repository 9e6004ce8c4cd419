/*
 * Opens sheets, confirmations and desktop modals through a navigator in a test window, and checks
 * their geometry and the result each gives its caller. A show call takes a builder for the
 * content, and watch() holds the pending result, which settles once the popup is dismissed or
 * popped with a value. The tests settle the window before measuring or clicking, because positions
 * are known only after layout. Raw pointers to sheets and cards are valid only while their popup
 * is open.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "modal_test_support.h"
#include "support/ui/synthetic_input.h"
#include "ui/widgets/app_modal.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/sheet_frame.h"

namespace zelvo::ui {
namespace {

using test::clickAt;
using test::pressKey;
using test::settle;
using test_support::ModalWindow;
using test_support::watch;
using theme::AppColors;

// Content of a fixed natural size.
std::unique_ptr<Gtk::Widget> block(int width, int height) {
  // The size request is a minimum, not a limit: a block 10 wide can still stand in a card of 520.
  auto box = std::make_unique<Gtk::Box>();
  box->set_size_request(width, height);
  return box;
}

// Gives null when the top route is not a popup or its content is not a stage, so callers assert on
// it after opening something.
ModalStage* topStage(Navigator& navigator) {
  auto* route = dynamic_cast<PopupRoute*>(navigator.current());
  return route ? dynamic_cast<ModalStage*>(&route->content()) : nullptr;
}

// Goes down through the layers a confirmation is wrapped in: stage, then AppSheet, then
// ConfirmationSheet. A plain AppSheet on top gives null.
ConfirmationSheet* topConfirmation(Navigator& navigator) {
  ModalStage* stage = topStage(navigator);
  auto* sheet = stage ? dynamic_cast<AppSheet*>(&stage->content()) : nullptr;
  return sheet ? dynamic_cast<ConfirmationSheet*>(&sheet->content()) : nullptr;
}

// The centre of `widget` in window coordinates.
std::pair<int, int> centreOf(Gtk::Widget& widget) {
  // Halves the allocated size, so the widget has to be laid out in a window before its centre
  // means anything.
  int x = 0, y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), widget.get_allocated_width() / 2,
                               widget.get_allocated_height() / 2, x, y);
  return {x, y};
}

TEST(SheetsTest, SheetSizesItselfToTheWindowAndDrawsItsCloseButtonOnlyInside) {
  struct Case {
    int width, height;
    Gdk::Rectangle box;
  };
  // A window 567 wide is filled from edge to edge, while at 568 a margin of 24 on each side leaves
  // 520. The low window of 359 goes edge to edge even at 900 wide. The card is centred vertically:
  // (800 - 130) / 2 is 335, and (359 - 130) / 2 is 114.5, placed at 115.
  const Case cases[] = {
      {567, 800, {0, 335, 567, 130}},
      {568, 800, {24, 335, 520, 130}},
      {900, 359, {0, 115, 900, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ModalWindow w(c.width, c.height);
    AppSheet* sheet = nullptr;
    auto result = watch(showAppSheet<int>(w.navigator, [&sheet] {
      // 130 high: insets of 20 all round (10 added to the top's 10) around 90 of content.
      auto made = std::make_unique<AppSheet>(block(10, 90));
      // Ownership leaves with the return value, so the bare pointer is kept for the checks below.
      sheet = made.get();
      return made;
    }));
    settle(w.window);
    ModalStage* stage = topStage(w.navigator);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->box().get_x(), c.box.get_x());
    EXPECT_EQ(stage->box().get_y(), c.box.get_y());
    EXPECT_EQ(stage->box().get_width(), c.box.get_width());
    EXPECT_EQ(stage->box().get_height(), c.box.get_height());
    EXPECT_TRUE(sheet->showsClose());
    // Asked with the content, the static call answers for the sheet around it.
    EXPECT_TRUE(AppSheet::drawsClose(sheet->content()));
  }

  AppSheet outside(block(10, 10));
  Gtk::Window window;
  window.add(outside);
  window.show_all();
  EXPECT_FALSE(outside.showsClose()) << "an AppSheet outside a sheet has no close button";
}

TEST(SheetsTest, EscapeScrimAndCloseButtonDismissWithNoResult) {
  ModalWindow w(800, 600);
  for (const char* how : {"escape", "scrim", "close"}) {
    SCOPED_TRACE(how);
    AppSheet* sheet = nullptr;
    auto result = watch(showAppSheet<std::string>(w.navigator, [&sheet] {
      auto made = std::make_unique<AppSheet>(block(10, 200));
      sheet = made.get();
      return made;
    }));
    settle(w.window);
    if (std::string(how) == "escape") {
      pressKey(w.window, GDK_KEY_Escape);
    } else if (std::string(how) == "scrim") {
      // The card is 240 high here (20 + 200 + 20) and centred in 600, so it spans y 180 to 420 and
      // this point is well above it.
      clickAt(w.window, 10, 10);
    } else {
      // The close button lies 12 from the card's top right.
      int x = 0, y = 0;
      // 12 reaches the button's corner and 15 more goes into it, so the click lands 27 in from the
      // right and 27 down, translated from the sheet to the window.
      sheet->translate_coordinates(w.window, sheet->get_allocated_width() - 12 - 15, 12 + 15, x, y);
      clickAt(w.window, x, y);
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
    // The settled value is itself an optional: dismissing completes the result, but with nothing
    // in it.
    EXPECT_EQ(*result->value, std::nullopt);
    settle(w.window);
    // Back to the base page alone. The three rounds share one window, so a sheet left open would
    // lie under the next one.
    EXPECT_EQ(w.navigator.depth(), 1u);
  }

  // A click on the card itself keeps the sheet; its content pops with a value.
  auto result = watch(showAppSheet<std::string>(w.navigator, [] { return std::make_unique<AppSheet>(block(10, 200)); }));
  settle(w.window);
  clickAt(w.window, 400, 300);
  settle(w.window);
  EXPECT_FALSE(result->settled());
  // The value is a std::string and not a literal, the same type showAppSheet was given above.
  popModal(topStage(w.navigator)->content(), std::string("renamed"));
  ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
  EXPECT_EQ(*result->value, "renamed");
}

TEST(SheetsTest, ConfirmationGivesTrueOnlyWhenConfirmed) {
  ModalWindow w(800, 700);
  for (const char* how : {"escape", "scrim", "cancel", "confirm"}) {
    SCOPED_TRACE(how);
    // Unlike a plain sheet, a confirmation has no empty outcome: Escape and the scrim give false,
    // just as Cancel does.
    auto result = watch(showConfirmationSheet(w.navigator, "Restart phone?", "Apps close and reopen.", "Restart"));
    settle(w.window);
    ConfirmationSheet* sheet = topConfirmation(w.navigator);
    ASSERT_NE(sheet, nullptr);
    const std::string action = how;
    if (action == "escape") {
      pressKey(w.window, GDK_KEY_Escape);
    } else if (action == "scrim") {
      clickAt(w.window, 10, 10);
    } else {
      // Both branches are cast to Gtk::Widget so that the conditional has one common type.
      auto [x, y] = centreOf(action == "cancel" ? static_cast<Gtk::Widget&>(sheet->cancelControl())
                                                : static_cast<Gtk::Widget&>(sheet->confirmButton()));
      clickAt(w.window, x, y);
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
    EXPECT_EQ(*result->value, action == "confirm");
    settle(w.window);
  }
}

TEST(SheetsTest, TypeToConfirmAndDestructiveColour) {
  ModalWindow w(640, 720);
  // Sets both a confirm colour and the destructive flag, so the checks below can tell which of
  // them decides the accent.
  auto result = watch(showConfirmationSheet(
      w.navigator, "Delete this phone?", "Pixel Farm 7 and everything on it will be deleted for good.", "Delete phone",
      {.confirmColor = AppColors::online(),
       .destructive = true,
       .icon = &icons::trash,
       .note = "Your remaining time is not refunded.",
       .typeToConfirm = "Pixel Farm 7"}));
  settle(w.window);
  ConfirmationSheet* sheet = topConfirmation(w.navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->accent(), AppColors::error()) << "destructive wins over confirmColor";
  EXPECT_EQ(sheet->confirmButton().color(), AppColors::error());
  EXPECT_FALSE(sheet->confirmButton().isEnabled());
  ASSERT_NE(sheet->typedField(), nullptr);
  EXPECT_FALSE(sheet->typedField()->hasFocus()) << "not focused at opening";

  Gtk::Entry& entry = *sheet->typedField()->entry();
  // Surrounding spaces and letter case do not count: this text matches "Pixel Farm 7" and enables
  // the button.
  entry.set_text("  pixel FARM 7 ");
  settle(w.window);
  EXPECT_TRUE(sheet->confirmButton().isEnabled());
  test::saveScreenshot(w.window, "confirmation_sheet_type_to_confirm");

  // The start of the name is not enough; the match has to cover all of it, so the button is
  // disabled again.
  entry.set_text("Pixel Farm ");
  settle(w.window);
  EXPECT_FALSE(sheet->confirmButton().isEnabled());
  auto [x, y] = centreOf(sheet->confirmButton());
  clickAt(w.window, x, y);
  settle(w.window);
  EXPECT_FALSE(result->settled()) << "a disabled confirm does nothing";

  entry.set_text("Pixel Farm 7");
  settle(w.window);
  // Uses the centre measured before the last edit, which works because typing does not move the
  // button.
  clickAt(w.window, x, y);
  ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
  EXPECT_TRUE(*result->value);
}

TEST(SheetsTest, DesktopModalFramesItselfAndTellsItsBuilderWhenItFills) {
  struct Case {
    // True when the card takes the whole window; it is compared with the flag given to the builder
    // and with fillsWindow().
    int width, height;
    bool fits;
    Gdk::Rectangle box;
  };
  // Both framed cards take 72 % of the width: 864 of 1200 and 720 of 1000. The height is 86 % of
  // 700, which is 602, but in the window 900 high it stays at 660, where 86 % would be 774. The
  // rest is halved into margins, so (1200 - 864) / 2 gives 168. At 935 wide the card has no frame
  // at all.
  const Case cases[] = {
      {1200, 900, false, {168, 120, 864, 660}},
      {1000, 700, false, {140, 49, 720, 602}},
      {935, 800, true, {0, 0, 935, 800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ModalWindow w(c.width, c.height);
    // An optional, so that a builder that was not called differs from one told false.
    std::optional<bool> toldFills;
    AppModalCard* card = nullptr;
    auto result = watch(showAppModal<int>(w.navigator, "Close settings", [&](bool fills) {
      toldFills = fills;
      auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      auto* bar = Gtk::make_managed<AppModalTitleBar>("Settings", "Close settings", [&w] { w.navigator.maybePop(); });
      column->pack_start(*bar, false, false);
      auto* body = Gtk::make_managed<Gtk::Label>("Appearance, notifications and account.");
      column->pack_start(*body, true, true);
      body->show();
      auto made = std::make_unique<AppModalCard>(fills, std::move(column));
      card = made.get();
      return made;
    }));
    settle(w.window);
    ASSERT_TRUE(toldFills.has_value());
    EXPECT_EQ(*toldFills, c.fits);
    EXPECT_EQ(card->fillsWindow(), c.fits);
    ModalStage* stage = topStage(w.navigator);
    EXPECT_EQ(stage->box().get_x(), c.box.get_x());
    EXPECT_EQ(stage->box().get_y(), c.box.get_y());
    EXPECT_EQ(stage->box().get_width(), c.box.get_width());
    EXPECT_EQ(stage->box().get_height(), c.box.get_height());
    if (c.width == 1000) test::saveScreenshot(w.window, "desktop_modal");
    pressKey(w.window, GDK_KEY_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
    EXPECT_EQ(*result->value, std::nullopt);
  }
}

// Positive speeds go down. The limit is strict: 300 does nothing, 301 runs the callback, and a
// fast upward -800 is ignored because its sign counts, not just its size. No window is needed,
// since dragEnded() is called directly.
TEST(SheetsTest, SheetFrameRunsItsCallbackOnlyOnAFastDownwardFling) {
  int flung = 0;
  SheetFrame frame(block(10, 40), {.background = AppColors::navSurface(), .onFlungDown = [&] { ++flung; }});
  frame.dragEnded(300);
  frame.dragEnded(-800);
  EXPECT_EQ(flung, 0);
  frame.dragEnded(301);
  EXPECT_EQ(flung, 1);
}

}  // namespace
}  // namespace zelvo::ui
