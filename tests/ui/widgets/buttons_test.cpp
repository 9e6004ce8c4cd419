/*
 * Builds real GTK windows around the button family and checks it by pixel, by synthetic input and
 * by widget state. Each test constructs widgets from option structs, packs them into a window,
 * waits until it is drawn, then turns a widget's origin into window coordinates to click or probe.
 * Input is followed by letting the main loop settle before counters are read, since the callbacks
 * run from GTK events. The palette is global state, so the fixture puts it back after the test
 * that switches it.
 */
#include "ui/widgets/buttons.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "kit_window.h"
#include "ui/widgets/chip_switch.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppPalette;

using kit_test::near;
using kit_test::origin;

// Needed because the palette is process-wide: the loop below ends on the light one, which would
// otherwise stay in force for tests run later in the same process. TearDown also runs after a
// failed expectation.
class ButtonsWindow : public ::testing::Test {
 protected:
  void TearDown() override { AppColors::setPalette(AppPalette::dark()); }
};

// The whole family in both palettes, kept as pictures for people to look at; the primary button's fill is probed.
TEST_F(ButtonsWindow, FamilyInBothPalettes) {
  for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    AppColors::setPalette(*palette);
    // Compares addresses, not colours, so it relies on dark() returning a reference to the same
    // object at each call.
    const bool dark = palette == &AppPalette::dark();
    SCOPED_TRACE(dark ? "dark" : "light");
    Gtk::Window window;
    kit_test::paintGround(window, *palette);
    const auto bg = palette->bg;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 12);
    column.set_border_width(20);
    const auto noop = [] {};
    PrimaryButton primary({.label = "Continue", .onPressed = noop, .trailingIcon = &icons::send});
    PrimaryButton disabled({.label = "Saving…", .onPressed = noop, .enabled = false});
    SecondaryButton secondary({.label = "Not now", .onPressed = noop, .icon = &icons::clock});
    DestructiveButton destructive({.label = "Delete account", .onPressed = noop, .filled = true});
    DestructiveButton soft({.label = "Sign out other devices", .onPressed = noop});
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 10);
    AppTextButton text({.label = "Forgot password?", .onTap = noop, .color = palette->accent});
    AppIconButton icon({.icon = &icons::pencil, .onTap = noop, .tooltip = std::string("Edit")});
    AppChip chip({.label = "All phones", .selected = true, .onTap = noop});
    AppChip chipOff({.label = "Online", .onTap = noop});
    AppSwitch on({.value = true, .onChanged = [](bool) {}});
    AppSwitch off({.value = false, .onChanged = [](bool) {}});
    LinkText link({.text = "Terms of use"});
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&text, &icon, &chip, &chipOff, &on, &off, &link}) {
      w->set_valign(Gtk::ALIGN_CENTER);
      row.pack_start(*w, false, false);
    }
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&primary, &disabled, &secondary, &destructive, &soft,
                                                              &row}) {
      // Only the two destructive buttons stretch to the column's width. The others keep their
      // natural width at the left edge, so a probe measured from a widget's origin falls on its
      // face.
      w->set_halign(w == &destructive || w == &soft ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
      column.pack_start(*w, false, false);
    }
    window.add(column);
    window.set_default_size(460, 0);
    window.show_all();
    test::showAndWaitForDraw(window);
    auto picture = test::saveScreenshot(window, dark ? "buttons_dark" : "buttons_light");

    // Probes sit in the face's lower band, past the 16 px corners and below the label, where the fill is the
    // button colour itself (the 10 % lift is at the top).
    const auto [px, py] = origin(primary);
    EXPECT_TRUE(near(test::pixelAt(picture, px + 20, py + primary.get_allocated_height() - 4), palette->accent, 10));

    // The disabled primary button: 0.45 × the surface's own dimming over the ground.
    const auto [dx, dy] = origin(disabled);
    // The two factors multiply: 0.45 × 0.45 = 0.2025 in dark and 0.45 × 0.58 = 0.261 in light. The
    // expected pixel is the accent laid over the page ground at that opacity, within 10 steps per
    // channel.
    const double opacity = 0.45 * (dark ? 0.45 : 0.58);
    EXPECT_TRUE(near(test::pixelAt(picture, dx + 20, dy + disabled.get_allocated_height() - 4),
                     kit_test::over(bg, palette->accent, opacity), 10));
  }
}

TEST(PressScaleWindow, ClicksKeysAndDisabledSurfaces) {
  int taps = 0;
  int longPresses = 0;
  Gtk::Window window;
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 12);
  column.set_border_width(20);
  PrimaryButton button({.label = "Go", .onPressed = [&] { ++taps; }});
  // Shares the counter with the live button, so a click that got through here would show up as an
  // extra tap.
  PrimaryButton inert({.label = "Off", .onPressed = [&] { ++taps; }, .enabled = false});
  Gtk::Label content("Hold");
  PressScale longOnly({.onLongPress = [&] { ++longPresses; }});
  longOnly.add(content);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&button, &inert, &longOnly}) {
    w->set_halign(Gtk::ALIGN_START);
    column.pack_start(*w, false, false);
  }
  window.add(column);
  kit_test::waitUntilDrawn(window, longOnly);

  auto [bx, by] = origin(button);
  test::clickAt(window, bx + 10, by + 10);
  test::settle(window);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(button.focused()) << "a click never shows the focus ring";

  // The count must stay at 1. A disabled button also refuses keyboard focus, so Return and space
  // cannot reach it that way either.
  auto [ix, iy] = origin(inert);
  test::clickAt(window, ix + 10, iy + 10);
  test::settle(window);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(inert.get_can_focus());

  // Both keys activate the focused button once each, taking the count from 1 to 3.
  button.grab_focus();
  test::pressKey(window, GDK_KEY_Return);
  test::pressKey(window, GDK_KEY_space);
  test::settle(window);
  EXPECT_EQ(taps, 3);
  EXPECT_TRUE(button.focused()) << "keyboard use shows the ring";
  // Keyboard focus does not move here, only the window's focus-visible flag drops. So focused()
  // reports whether the ring shows, not whether the widget holds the focus.
  window.set_focus_visible(false);
  EXPECT_FALSE(button.focused());

  // With no tap handler set, Return falls to the long press. The tap count staying at 3 shows that
  // the key went to this widget and not to the button focused before.
  longOnly.grab_focus();
  test::pressKey(window, GDK_KEY_Return);
  test::settle(window);
  EXPECT_EQ(longPresses, 1);
  EXPECT_EQ(taps, 3);
}

// Screens build a button before they know its action and enable it before they are shown: it must not come on
// screen faded.
TEST(PressScaleWindow, AButtonEnabledBeforeItIsShownIsDrawnEnabled) {
  Gtk::Window window;
  PrimaryButton late({.label = "Continue"});
  EXPECT_LT(late.contentOpacity(), 1.0) << "no action yet";
  // Checked without running the main loop in between, so the opacity has to jump to 1 at once
  // rather than start a fade.
  late.setOptions({.label = "Continue", .onPressed = [] {}});
  EXPECT_EQ(late.contentOpacity(), 1.0);
  window.add(late);
  test::showAndWaitForDraw(window);
  EXPECT_EQ(late.contentOpacity(), 1.0);

  // On screen the change of state still fades, and ends where it should.
  late.setOptions({.label = "Continue", .onPressed = [] {}, .enabled = false});
  // Waits only until the fade has passed 0.9, so enabling the button again may catch it part way.
  // The way back must end on exactly 1.0, as the comparison allows no tolerance.
  EXPECT_TRUE(test::runLoopUntil([&] { return late.contentOpacity() < 0.9; }));
  late.setOptions({.label = "Continue", .onPressed = [] {}});
  EXPECT_TRUE(test::runLoopUntil([&] { return late.contentOpacity() == 1.0; }));
}

TEST(PressScaleWindow, SwitchAsksForTheOppositeAndWaitsForTheOwner) {
  std::vector<bool> asked;
  Gtk::Window window;
  AppSwitch toggle({.value = false, .onChanged = [&](bool v) { asked.push_back(v); }, .semanticLabel = "Wi-Fi"});
  toggle.set_halign(Gtk::ALIGN_START);
  toggle.set_valign(Gtk::ALIGN_START);
  window.add(toggle);
  kit_test::waitUntilDrawn(window, toggle);
  auto [x, y] = origin(toggle);
  test::clickAt(window, x + 10, y + 10);
  test::settle(window);
  // Comparing the whole list proves one call with true, not merely that some call came. The value
  // stays false because the switch only asks: the owner has to set the new value itself.
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_FALSE(toggle.value());
  EXPECT_EQ(toggle.get_accessible()->get_role(), Atk::ROLE_TOGGLE_BUTTON);
  EXPECT_EQ(toggle.get_accessible()->get_name(), "Wi-Fi");
}

}  // namespace
}  // namespace zelvo::ui
