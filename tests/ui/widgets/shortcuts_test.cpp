/*
 * Checks the shortcuts dialog's columns at several window sizes, and the key badges that appear
 * while Control is held. The dialog is opened through a navigator and searched for its inner
 * widgets once it has settled. The badges depend on time, so their test binds a virtual clock to
 * the window and moves it by hand. Both the shared ControlHints state and the pixels drawn are
 * checked, as a change of state reaches the picture only after the window has redrawn.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/theme/app_colors.h"
#include "core/util/virtual_clock.h"
#include "kit_window.h"
#include "modal_test_support.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/key_hint.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/shortcuts_dialog.h"
#include "widget_search.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using kit_test::findFirst;
using test_support::ModalWindow;
using test_support::watch;

// One window size and form with the layout expected there. Here columns is how many there are, and
// sideBySide tells whether they share a row; two columns may also be stacked. The screenshot name
// also labels a failing case.
struct DialogCase {
  int width, height;
  bool phone;
  std::size_t columns;
  bool sideBySide;
  const char* screenshot;
};

TEST(ShortcutsDialog, ColumnsFollowTheFormAndTheWidth) {
  // The last two cases share a window size and differ only in the phone flag, so the column count
  // follows the form. The first two share the form, and the smaller window stacks its two columns.
  const DialogCase cases[] = {
      {1200, 900, false, 2, true, "shortcuts_dialog_app"},
      {1000, 760, false, 2, false, "shortcuts_dialog_app_narrow"},
      {1000, 760, true, 1, false, "shortcuts_dialog_phone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenshot);
    ModalWindow w(c.width, c.height);
    auto closed = watch(showShortcutsDialog(w.navigator, c.phone));
    test::settle(w.window);
    // Found by searching down from the navigator; the pointer is good only until Escape closes the
    // dialog below.
    auto* body = findFirst<ShortcutsBody>(w.navigator);
    ASSERT_NE(body, nullptr);
    auto& columns = body->columns();
    ASSERT_EQ(columns.count(), c.columns);
    EXPECT_EQ(columns.sideBySide(), c.sideBySide);
    if (c.sideBySide) {
      // Equal columns 32 px apart, aligned at their tops.
      auto first = columns.column(0).get_allocation();
      auto second = columns.column(1).get_allocation();
      EXPECT_EQ(first.get_y(), second.get_y());
      EXPECT_EQ(first.get_width(), second.get_width());
      EXPECT_EQ(second.get_x() - (first.get_x() + first.get_width()), 32);
    } else if (c.columns == 2) {
      EXPECT_GT(columns.column(1).get_allocation().get_y(), columns.column(0).get_allocation().get_y());
    }
    auto* chord = findFirst<KeyChordView>(*body);
    ASSERT_NE(chord, nullptr);
    // A chord is announced by its written text, so the name must equal what chordText() makes of
    // the same chord.
    EXPECT_EQ(chord->get_accessible()->get_name(), chordText(chord->chord()));
    test::saveScreenshot(w.window, c.screenshot);

    test::pressKey(w.window, GDK_KEY_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return closed->settled(); }));
    EXPECT_EQ(*closed->value, std::nullopt);
  }
}

class KeyBadges : public ::testing::Test {
 protected:
  // Samples one pixel of the picture, 2 in from the badge's left edge and halfway down, which
  // keeps clear of the letter in the middle. For a widget at 24, 24 and a badge at 60, -4 that is
  // 16 high, the pixel is 86, 28. The tolerance of 12 allows for small differences in the drawn
  // colour.
  bool accentAt(const Glib::RefPtr<Gdk::Pixbuf>& picture, const Gdk::Rectangle& box, Gtk::Widget& widget) {
    auto [x, y] = kit_test::origin(widget);
    return kit_test::near(test::pixelAt(picture, x + box.get_x() + 2, y + box.get_y() + box.get_height() / 2),
                          theme::AppColors::accent(), 12);
  }

  // A fixture member outlives the locals of the test body, so the window's clock scope does not
  // point to a clock already destroyed.
  VirtualClock clock_;
};

TEST_F(KeyBadges, HoldingControlFor350MillisecondsShowsThemUntilAnyOtherKey) {
  registerBundledFonts();
  Gtk::Window window;
  ClockScope clockScope(window, &clock_);  // the badges wait on the clock of the window the keys go to
  kit_test::paintGround(window, theme::AppColors::palette());
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 12);
  // Leaves ground around the buttons, so a badge raised 4 above its button still lies inside the
  // window and its pixels can be read.
  row.set_border_width(24);
  KeyHint refresh({.keys = "R", .alignment = kHintTopRight, .offsetX = 4, .offsetY = -4},
                  std::make_unique<ToolbarButton>(ToolbarButton::Options{.label = "Refresh"}));
  // Has no keys and so serves as the counterexample: it must show no badge even while the hints
  // are on.
  KeyHint plain({}, std::make_unique<ToolbarButton>(ToolbarButton::Options{.label = "Sort"}));
  row.pack_start(refresh, false, false);
  row.pack_start(plain, false, false);
  window.add(row);
  window.show_all();
  kit_test::waitUntilDrawn(window, refresh);
  ASSERT_TRUE(ControlHints::installed());
  const auto badge = refresh.badgeBox();
  EXPECT_GT(badge.get_x() + badge.get_width(), refresh.get_allocated_width()) << "sticks out of the button";

  test::keyDown(window, GDK_KEY_Control_L);
  clock_.advance(349ms);
  test::settle(window);
  EXPECT_FALSE(ControlHints::showing().value());
  EXPECT_FALSE(accentAt(test::saveScreenshot(window, "key_badges_hidden"), badge, refresh));
  // Hidden, the badge's place is no part of the control's drawing: what changes under it does not draw the control.
  const int hiddenTop = refresh.get_clip().get_y();
  test::keyUp(window, GDK_KEY_Control_L);
  // Together with the 349 ms before, this passes the 350 ms limit. The badges stay hidden because
  // letting go of Control ended the wait.
  clock_.advance(100ms);
  EXPECT_FALSE(ControlHints::showing().value());

  test::keyDown(window, GDK_KEY_Control_L);
  // The second press counts from zero, so it needs the full 350 ms; the time held earlier does not
  // carry over.
  clock_.advance(350ms);
  test::settle(window);
  EXPECT_TRUE(ControlHints::showing().value());
  EXPECT_TRUE(refresh.badgeShown());
  EXPECT_FALSE(plain.badgeShown());
  EXPECT_TRUE(accentAt(test::saveScreenshot(window, "key_badges_shown"), badge, refresh));
  EXPECT_LE(refresh.get_clip().get_y(), refresh.get_allocation().get_y() + badge.get_y()) << "shown, it is drawn";
  EXPECT_LT(refresh.get_clip().get_y(), hiddenTop) << "hidden, the badge's place was not in the clip";

  // Control is still down here, so it is the other key that hides the badges, and the state has
  // changed before the loop runs again.
  test::keyDown(window, GDK_KEY_f);
  EXPECT_FALSE(ControlHints::showing().value()) << "any other key hides them";
  test::settle(window);
  EXPECT_FALSE(accentAt(test::saveScreenshot(window, "key_badges_hidden_again"), badge, refresh))
      << "the badge is drawn over as it hides";
  // The clip returns to its earlier top, so the badge's place is again no part of the button's
  // drawing.
  EXPECT_EQ(refresh.get_clip().get_y(), hiddenTop);
  test::keyUp(window, GDK_KEY_f);
  test::keyUp(window, GDK_KEY_Control_L);
  EXPECT_FALSE(ControlHints::showing().value());
}

}  // namespace
}  // namespace zelvo::ui
