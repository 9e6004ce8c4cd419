/*
 * Builds the kit's small widgets and checks them from three sides: pixels in a saved screenshot,
 * ATK roles, names and states, and the callbacks that synthetic clicks and keys set off. The
 * widgets live on the stack and are drawn in a window before a test asks for their positions.
 * Input is followed by a settle, so that handlers have run before the counts are read. The
 * animation tests step frame time by hand, and the palette and the motion override are shared
 * state that the fixture puts back.
 */
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "kit_window.h"
#include "support/ui/gtk_test.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/motion.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/circle_action.h"
#include "ui/widgets/color_fade.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {
namespace {

using kit_test::near;
using kit_test::origin;
using theme::AppColors;
using theme::AppPalette;

// atk_object_ref_state_set hands back a reference that the caller owns, so the answer is read
// first and the set released after it.
bool hasState(Gtk::Widget& widget, AtkStateType state) {
  AtkStateSet* states = atk_object_ref_state_set(widget.get_accessible()->gobj());
  const bool has = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return has;
}

class KitWindow : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a test that stopped halfway does not leave the light
  // palette or its motion setting to the next one.
  void TearDown() override {
    AppColors::setPalette(AppPalette::dark());
    overrideReducedMotion(std::nullopt);
  }
};

// Every piece in both palettes, saved for people to look at; the ticked box and the full meter are probed.
TEST_F(KitWindow, PiecesInBothPalettes) {
  overrideReducedMotion(true);  // still pictures: the shimmer draws the plain skeleton
  // Window and widgets are built afresh in each pass, after setPalette, so nothing carries over
  // colours from the other palette.
  for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    AppColors::setPalette(*palette);
    // Compares addresses, which works as long as dark() refers to the same object on each call.
    const bool dark = palette == &AppPalette::dark();
    SCOPED_TRACE(dark ? "dark" : "light");
    Gtk::Window window;
    kit_test::paintGround(window, *palette);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 10);
    column.set_border_width(16);
    const auto noop = [] {};

    ScreenHeader header({.title = "Wallet", .subtitle = std::string("Balance and cards"), .onBack = noop});
    AlertBanner banner({.title = "Couldn't refresh your phones", .message = "Check your connection.",
                        .tone = palette->warning, .onTap = noop});
    AppSwitch wifi({.value = true, .onChanged = [](bool) {}});
    SettingsRow rowA({.title = "Notifications", .value = std::string("On"), .icon = &icons::bell, .onTap = noop,
                      .chevron = true});
    SettingsRow rowB({.title = "Stay signed in", .subtitle = std::string("On this computer"), .icon = &icons::lock,
                      .trailing = &wifi, .onTap = noop});
    ViewAllRow viewAll({.count = 7, .onTap = noop});
    // The group takes pointers, so the rows stay owned by this scope and have to be built before
    // it.
    SettingsGroup group({.children = {&rowA, &rowB, &viewAll}});
    SectionLabel section("PAYMENT");
    FactLine fact({.text = "Renews automatically every month.", .icon = &icons::clock});

    Gtk::Box marks(Gtk::ORIENTATION_HORIZONTAL, 12);
    AppCheckbox ticked({.value = true, .onChanged = [](bool) {}, .size = 18});
    AppCheckbox mixed({.partial = true, .onChanged = [](bool) {}, .size = 18});
    AppCheckbox empty({.onChanged = [](bool) {}, .size = 18});
    Spinner spinner({});
    StatusDot online({.color = palette->online});
    StatusDot offline({.color = palette->offline});
    ChoiceRing ringOn(true);
    ChoiceRing ringOff(false);
    SignalBars bars({.level = 2});
    ChoicePill pill({.selected = true, .label = "Frankfurt", .bars = SignalBars::Options{.level = 3}});
    ChoicePill pillOff({.label = "Tokyo"});
    CircleAction cards({.icon = &icons::card, .label = "Cards", .onTap = noop});
    // This tile is given the dark palette in both passes, so it keeps its dark look on the light
    // page as well.
    ActionTile tile({.icon = &icons::screenshot, .title = "Screenshot", .onTap = noop,
                     .background = AppPalette::dark().surface2, .palette = &AppPalette::dark()});
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&ticked, &mixed, &empty, &spinner, &online, &offline,
                                                              &ringOn, &ringOff, &bars, &pill, &pillOff, &cards,
                                                              &tile}) {
      // The pieces differ in height. Centring keeps the box from stretching them to the tallest
      // one.
      w->set_valign(Gtk::ALIGN_CENTER);
      marks.pack_start(*w, false, false);
    }
    // Over the full value on purpose: 1.4 has to be clamped to a full bar, and the probe near the
    // far end relies on that.
    MeterBar meter({.value = 1.4, .height = 7});
    SkeletonBlock skeleton(std::nullopt, 36, 10);
    Shimmer shimmer(skeleton);
    Hairline hairline;
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&header, &banner, &group, &section, &fact, &marks,
                                                              &meter, &hairline, &shimmer}) {
      column.pack_start(*w, false, false);
    }
    window.add(column);
    window.set_default_size(720, 0);
    // The shimmer is the last widget packed into the column.
    kit_test::waitUntilDrawn(window, shimmer);
    auto picture = test::saveScreenshot(window, dark ? "kit_dark" : "kit_light");

    // The ticked box's fill, left of its mark; the clamped meter's far end, lifted 22 % toward white.
    const auto [cx, cy] = origin(ticked);
    const int cw = ticked.get_allocated_width();
    const int ch = ticked.get_allocated_height();
    // The widget is the 18 box plus 14, so 32 across, and the box covers 7 to 25. The probe lands
    // at 10, 21: 3 in from the box's left side and 4 above its bottom.
    EXPECT_TRUE(near(test::pixelAt(picture, cx + cw / 2 - 6, cy + ch / 2 + 5), palette->accent, 12));
    const auto [mx, my] = origin(meter);
    // The probe sits 6 in from the right end, on the middle row of the 7 high bar, where a bar not
    // filled to its end would show no fill.
    EXPECT_TRUE(near(test::pixelAt(picture, mx + meter.get_allocated_width() - 6, my + 3),
                     AppColors::lift(palette->accent, 0.22), 12));
    // Two rows of this group have icons, which gives 44; the group without icons in a later test
    // gets 16.
    EXPECT_DOUBLE_EQ(group.dividerInset(), 44);
    // A header with a back action names its page; its chip and title lie inside that name.
    ASSERT_NE(header.pageName(), nullptr);
    EXPECT_TRUE(header.backChip()->is_ancestor(*header.pageName()));
    // Without onBack the header has no page name.
    ScreenHeader plain({.title = "Store"});
    EXPECT_EQ(plain.pageName(), nullptr);
  }
}

TEST_F(KitWindow, CheckBoxAsksForTheOppositeAndAnnouncesItsState) {
  std::vector<bool> asked;
  Gtk::Window window;
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 8);
  column.set_border_width(10);
  AppCheckbox partial({.partial = true, .onChanged = [&](bool v) { asked.push_back(v); }, .semanticLabel = "All"});
  // Both flags set at once: the state checks below settle which of the two is announced.
  AppCheckbox both({.value = true, .partial = true, .onChanged = [](bool) {}});
  AppCheckbox drawn({.value = true});
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&partial, &both, &drawn}) {
    w->set_halign(Gtk::ALIGN_START);
    column.pack_start(*w, false, false);
  }
  window.add(column);
  kit_test::waitUntilDrawn(window, drawn);

  EXPECT_EQ(partial.get_allocated_width(), 32) << "the tap area is the box plus 14";
  const auto [px, py] = origin(partial);
  // 16 is the middle of the 32 wide tap area.
  test::clickAt(window, px + 16, py + 16);
  test::settle(window);
  EXPECT_EQ(asked, std::vector<bool>{true}) << "a partial box asks for true";
  // A click just reports the wish. The box changes when its owner calls setState, as the test does
  // further down.
  EXPECT_TRUE(partial.partial()) << "it waits for the owner";

  EXPECT_EQ(partial.get_accessible()->get_role(), Atk::ROLE_CHECK_BOX);
  EXPECT_EQ(partial.get_accessible()->get_name(), "All");
  EXPECT_TRUE(hasState(partial, ATK_STATE_INDETERMINATE));
  EXPECT_FALSE(hasState(partial, ATK_STATE_CHECKED));
  EXPECT_TRUE(hasState(both, ATK_STATE_CHECKED));
  EXPECT_FALSE(hasState(both, ATK_STATE_INDETERMINATE)) << "ticked and partial is announced as ticked";
  partial.setState(true, false);
  EXPECT_TRUE(hasState(partial, ATK_STATE_CHECKED));

  // The accessibility tap asks too.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(partial.get_accessible()->gobj()), 0));
  // The box is ticked by now, so this time it asks for false.
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));

  // Without onChanged: only drawn.
  EXPECT_FALSE(drawn.get_can_focus());
  // Filler role and no focus: a box without a callback is not presented as a control.
  EXPECT_EQ(drawn.get_accessible()->get_role(), Atk::ROLE_FILLER);
  const auto [dx, dy] = origin(drawn);
  test::clickAt(window, dx + 16, dy + 16);
  test::settle(window);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(KitWindow, SwitchRowIsClickedAnywhereButFocusedOnlyOnItsSwitch) {
  // Shared by both rows, so a tap that also reached the other row would show in the count.
  int rowTaps = 0;
  std::vector<bool> asked;
  Gtk::Window window;
  // The label is given to see that it is dropped: inside a titled row the title names the switch,
  // and the switch's own name stays empty.
  AppSwitch toggle({.value = false, .onChanged = [&](bool v) { asked.push_back(v); }, .semanticLabel = "unused"});
  SettingsRow switchRow({.info = std::string("Keeps the phone awake."), .title = "Stay awake", .trailing = &toggle,
                         .onTap = [&] { ++rowTaps; }});
  SettingsRow plain({.title = "Language", .value = std::string("A very long value that cannot fit in its room"),
                     .onTap = [&] { ++rowTaps; }});
  SettingsGroup group({.children = {&switchRow, &plain}});
  window.add(group);
  // At 400 wide the language row's long value does not fit, and the row must still be at least 48
  // high.
  window.set_default_size(400, 0);
  kit_test::waitUntilDrawn(window, plain);

  ASSERT_NE(switchRow.surface(), nullptr);
  EXPECT_FALSE(switchRow.surface()->get_can_focus()) << "a switch row is no tab stop";
  EXPECT_TRUE(toggle.get_can_focus());
  EXPECT_EQ(toggle.get_accessible()->get_name(), "") << "the row's title names the switch";
  EXPECT_EQ(plain.surface()->get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
  EXPECT_DOUBLE_EQ(group.dividerInset(), 16) << "rows without icons";
  EXPECT_GE(plain.get_allocated_height(), 48);

  const auto [rx, ry] = origin(plain);
  test::clickAt(window, rx + 30, ry + 20);
  test::settle(window);
  EXPECT_EQ(rowTaps, 1);

  const auto [sx, sy] = origin(toggle);
  test::clickAt(window, sx + 10, sy + 10);
  test::settle(window);
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_EQ(rowTaps, 1) << "the switch takes its own click";

  // Enter on the focused surface counts as a tap, the second one after the click.
  plain.surface()->grab_focus();
  test::pressKey(window, GDK_KEY_Return);
  test::settle(window);
  EXPECT_EQ(rowTaps, 2);
}

TEST_F(KitWindow, RightClickOnlyFromExactlyTheSecondaryButton) {
  std::vector<std::pair<double, double>> at;
  int taps = 0;
  Gtk::Window window;
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 10);
  column.set_border_width(10);
  Gtk::Label text("Phone 1");
  PressScale tile({.onTap = [&] { ++taps; }, .onSecondaryTap = [&](double x, double y) { at.emplace_back(x, y); }});
  tile.add(text);
  Gtk::Label text2("Phone 2");
  // The same callbacks on a surface that is switched off, so a right click there must add nothing
  // to the list.
  PressScale off({.onTap = [&] { ++taps; }, .enabled = false,
                  .onSecondaryTap = [&](double x, double y) { at.emplace_back(x, y); }});
  off.add(text2);
  column.pack_start(tile, false, false);
  column.pack_start(off, false, false);
  window.add(column);
  kit_test::waitUntilDrawn(window, off);

  const auto [tx, ty] = origin(tile);
  kit_test::rightClickAt(window, tx + 5, ty + 5);
  test::settle(window);
  ASSERT_EQ(at.size(), 1u);
  int rootX = 0, rootY = 0;
  window.get_window()->get_origin(rootX, rootY);
  // The callback's position counts from the screen's corner, so the window's origin is added: an
  // origin of 50, a tile at 10 and a click 5 in give 65.
  EXPECT_DOUBLE_EQ(at[0].first, rootX + tx + 5) << "global coordinates";
  // A right click must not count as a tap as well.
  EXPECT_EQ(taps, 0);

  // With the primary button held down, the secondary one is not pressed alone, so the click is
  // ignored.
  kit_test::rightClickAt(window, tx + 5, ty + 5, /*holdPrimary=*/true);
  test::settle(window);
  EXPECT_EQ(at.size(), 1u) << "two buttons held";

  const auto [ox, oy] = origin(off);
  kit_test::rightClickAt(window, ox + 5, oy + 5);
  test::settle(window);
  EXPECT_EQ(at.size(), 1u) << "a disabled surface";
}

TEST_F(KitWindow, PressStateFollowsThePointer) {
  int changes = 0;
  Gtk::Window window;
  Gtk::Label content("Row");
  content.set_size_request(120, 40);
  PressScale surface({.onTap = [] {}});
  surface.add(content);
  surface.set_halign(Gtk::ALIGN_START);
  surface.set_valign(Gtk::ALIGN_START);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  column.set_border_width(20);
  column.pack_start(surface, false, false);
  window.add(column);
  auto watch = surface.onStateChanged([&] { ++changes; });
  kit_test::waitUntilDrawn(window, content);
  // The lookup goes upward from the widget it is given, so the label finds the surface around it,
  // while the surface, with none above it, gets nothing.
  ASSERT_TRUE(PressState::of(content));
  EXPECT_EQ(*PressState::of(content), PressState{});
  EXPECT_FALSE(PressState::of(surface)) << "nothing above the surface itself";

  const auto [x, y] = origin(surface);
  test::clickAt(window, x + 10, y + 10);
  test::settle(window);
  EXPECT_TRUE(PressState::of(content)->hovered) << "the pointer stays over the surface";
  EXPECT_FALSE(PressState::of(content)->pressed);
  // A lower bound, since the test does not fix how hover, press and release are split into
  // notifications.
  EXPECT_GE(changes, 2) << "hover, then press and release";
}

TEST_F(KitWindow, ReducedMotionKeepsTheDotSteady) {
  overrideReducedMotion(true);
  StatusDot dot({.color = AppPalette::dark().online, .pulse = true});
  EXPECT_FALSE(dot.isPulsing());
  EXPECT_DOUBLE_EQ(dot.opacity(), 1.0);
  overrideReducedMotion(false);
  // The dot was built with pulse true, so the value is the same as before; under the new motion
  // setting the dot has to be pulsing after this call.
  dot.setPulse(true);
  EXPECT_TRUE(dot.isPulsing());
  dot.setPulse(false);
  EXPECT_FALSE(dot.isPulsing());
  // Stopping must also bring the dot back to full opacity, whatever point of the pulse it had
  // reached.
  EXPECT_DOUBLE_EQ(dot.opacity(), 1.0);
}

// The busy bar's segment slides while it is on screen and stops when hidden; under reduced motion it stands still.
TEST_F(KitWindow, TheBusyBarSlidesOnlyWhileShownAndNeverUnderReducedMotion) {
  test::SteppedFrames frames;
  Gtk::Window window;
  window.set_default_size(200, 20);
  BusyBar bar;
  window.add(bar);
  test::showAndWaitForDraw(window);
  // The zero step gives the slide its first frame. The phase has a value while the bar slides and
  // none while it stands still.
  frames.step(std::chrono::milliseconds(0));
  ASSERT_TRUE(bar.phase());
  const double first = *bar.phase();
  frames.step(std::chrono::milliseconds(300));
  ASSERT_TRUE(bar.phase());
  // This compares two points of one run, so 300 ms must not reach the place where the segment
  // starts over.
  EXPECT_GT(*bar.phase(), first);
  frames.step(std::chrono::milliseconds(1000));
  // After 1300 ms in total the segment may have started over, so the test checks that there is a
  // phase, not how large it is.
  EXPECT_TRUE(bar.phase()) << "it starts over at the end of a run";

  bar.hide();
  EXPECT_FALSE(bar.phase());
  // Set while the bar is hidden, so showing it again has to respect the new setting.
  overrideReducedMotion(true);
  bar.show();
  frames.step(std::chrono::milliseconds(300));
  EXPECT_FALSE(bar.phase()) << "a steady bar";
}

// A new target fades from what was shown, through the colour's own hue when one end is transparent; a jump does not.
TEST_F(KitWindow, AColourFadesToANewTargetAndJumpsWhenAsked) {
  test::SteppedFrames frames;
  Gtk::Window window;
  Gtk::DrawingArea area;
  window.add(area);
  test::showAndWaitForDraw(window);
  ColorFade fade(area, std::chrono::milliseconds(120));
  // White at alpha 0. If its channels took part in a plain mix, red would be halfway between 1 and
  // 0.2, at 0.6, where the test wants 0.2.
  const theme::Color none = theme::Color{1, 1, 1, 0};
  const theme::Color accent = theme::Color{0.2, 0.4, 1.0, 0.5};
  EXPECT_EQ(fade.shown(none), none) << "the first colour shows at once";
  // shown both sets the target and returns the colour for the moment, so this call starts the
  // fade.
  fade.shown(accent);
  // The zero step marks the start. After 60 of the 120 ms the alpha is halfway from 0 to 0.5, at
  // 0.25.
  frames.step(std::chrono::milliseconds(0));
  frames.step(std::chrono::milliseconds(60));
  const theme::Color half = fade.shown(accent);
  EXPECT_NEAR(half.alpha, 0.25, 0.05);
  EXPECT_DOUBLE_EQ(half.red, accent.red) << "no detour through the transparent end's own colour";
  // 60 + 100 = 160 ms is past the fade's length, so the colour must now equal the target exactly.
  frames.step(std::chrono::milliseconds(100));
  EXPECT_EQ(fade.shown(accent), accent);

  // No frame is stepped after the jump, so the colour has to be there at once.
  fade.jump(none);
  EXPECT_EQ(fade.shown(none), none);
  overrideReducedMotion(true);
  // A new fade, made after the override, goes between the same two colours and must reach the
  // second without a single frame.
  ColorFade still(area, std::chrono::milliseconds(120));
  still.shown(none);
  EXPECT_EQ(still.shown(accent), accent) << "no fade under reduced motion";
}

}  // namespace
}  // namespace zelvo::ui
