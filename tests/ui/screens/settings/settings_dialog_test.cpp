/*
 * Opens the settings dialog in a window over a service double and checks what it draws, publishes
 * and saves. The tests sign in first and then call the fixture's `open`, which comes back once the
 * navigator has grown by one page and the published section equals the dialog's. Taps are made by
 * calling a control's callback directly, and their effects arrive through the main loop, so checks
 * follow a settle or a wait on a condition. Palette, page table, motion switch, toast and thread
 * factory are shared by the whole process, which is why the fixture sets them up and puts them
 * back.
 */
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include <functional>

#include "core/platform/web_address.h"
#include "core/settings/settings_section.h"
#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/settings_host.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/delete_account_screen.h"
#include "ui/screens/account/profile_screen.h"
#include "ui/screens/settings/settings_body.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/screens/settings/settings_pages.h"
#include "ui/screens/settings/settings_rail.h"
#include "ui/screens/support/support_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_modal.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using settings::SettingsSection;

// A stand-in for the conversation page, which knows where it stands.
class ThreadStandIn : public Gtk::Label {
 public:
  // The id goes into the label's text, so a test can tell which conversation is on top: "tk_2"
  // reads "Conversation tk_2".
  explicit ThreadStandIn(std::string id) : Gtk::Label("Conversation " + id) {}
};

class SettingsDialogTest : public AppWindowFixture {
 protected:
  SettingsDialogTest() {
    ui::setMotionEnabled(false);
    // The table is process-wide, so it is emptied before the definitions below are added to it.
    ui::Pages::clear();
    ui::Pages::define(ui::PageKey::deleteAccount, [](const ui::PageArgs&) { return std::make_unique<ui::DeleteAccountScreen>(); });
    ui::defineSettingsPages();
    // Covers are counted by absolute number in the address test, so the count has to start from
    // nothing.
    WebAddress::reset();
    // The support section builds its conversations through this factory, which lets a ticket id
    // lead to a page without the real conversation screen.
    ui::setSupportThreadPage([](const std::string& id) { return std::make_unique<ThreadStandIn>(id); });
  }
  // A derived destructor runs before the base one, so this state is put back before the base
  // fixture is torn down. A test may therefore end in the light palette or with motion on and
  // leave nothing for the next.
  ~SettingsDialogTest() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
    ui::setSupportThreadPage(nullptr);
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  // Opens the dialog over a plain page, as the app does, and waits until it has drawn and published.
  ui::SettingsDialog& open(SettingsSection section, std::optional<std::string> ticket = std::nullopt) {
    // Only an empty navigator gets the plain page. A second call stacks its dialog on the first
    // one, which the two-dialog test relies on.
    if (!navigator.current()) openPage(std::make_unique<Gtk::Label>("Underneath"));
    // Taken after the plain page went in and before the dialog is asked for, so that a growth of
    // one means the dialog alone.
    const std::size_t depth = navigator.depth();
    (void)ui::showSettingsDialog(navigator, section, std::move(ticket));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return a reference.
    EXPECT_TRUE(runLoopUntil([&] { return navigator.depth() == depth + 1; }));
    ui::SettingsDialog* dialog = findWidget<ui::SettingsDialog>(navigator.current()->widget());
    EXPECT_NE(dialog, nullptr);
    test::settle(window);
    // The published value is optional. An empty one is unequal to any section, so the wait goes on
    // until the dialog's own section is there.
    EXPECT_TRUE(runLoopUntil([&] { return settings::settingsSectionShown().value() == dialog->section(); }));
    return *dialog;
  }
  // Closes through the title bar's button, as a user would, and returns once the navigator is one
  // page shorter. Treat the dialog reference as gone afterwards.
  void close(ui::SettingsDialog& dialog) {
    const std::size_t depth = navigator.depth();
    dialog.titleBar().closeButton().options().onTap();
    ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == depth - 1; }));
    test::settle(window);
  }
  // Titles are derived from the rows' sections, not read from the painted text, so a comparison
  // checks which sections are listed and in what order.
  std::vector<std::string> railTitles(ui::SettingsDialog& dialog) {
    std::vector<std::string> titles;
    for (auto* row : dialog.rail()->rows()) titles.emplace_back(settings::sectionTitle(row->section()));
    return titles;
  }
  // Sets the field's text so that it shows in screenshots, and runs the search by a direct call
  // instead of sending keys.
  void typeSearch(ui::SettingsDialog& dialog, const std::string& text) {
    dialog.searchText().setText(text);
    dialog.search(text);
    test::settle(window);
  }
};

// The darkest and lightest luminance (0 … 255) inside `widget` as the window shows it.
std::pair<int, int> lumaRange(const Glib::RefPtr<Gdk::Pixbuf>& shot, Gtk::Window& window, Gtk::Widget& widget) {
  // The widget's origin in window coordinates is used as a pixel position in the shot, so one
  // layout unit counts as one pixel.
  int left = 0, top = 0;
  EXPECT_TRUE(widget.translate_coordinates(window, 0, 0, left, top));
  // The bounds start crossed so that the first pixel sets both. A widget without area gives back
  // {255, 0}, which would pass neither kind of check on ink.
  int darkest = 255, lightest = 0;
  for (int y = top; y < top + widget.get_allocated_height(); ++y) {
    for (int x = left; x < left + widget.get_allocated_width(); ++x) {
      const Rgb pixel = pixelAt(shot, x, y);
      // The integer weights add up to 1000, which keeps the result within 0 to 255: white gives
      // 255, and pure red gives 299 * 255 / 1000 = 76.
      const int luma = (299 * pixel.r + 587 * pixel.g + 114 * pixel.b) / 1000;
      darkest = std::min(darkest, luma);
      lightest = std::max(lightest, luma);
    }
  }
  return {darkest, lightest};
}

// The first widget at or below `root` that `wanted` takes, depth first.
Gtk::Widget* findWhere(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& wanted) {
  // The root is tested before its children, so when a container and something inside it both
  // match, the container is returned.
  if (wanted(root)) return &root;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Widget* found = findWhere(*child, wanted)) return found;
    }
  }
  return nullptr;
}

// Pages are not rebuilt on a palette swap: the kit's painted texts, row icons, the text field and everything drawn
// inside the scrolled page take the new palette in place.
TEST_F(SettingsDialogTest, APaletteSwapRecoloursTheOpenPageInPlace) {
  signInDemo();
  ui::SettingsDialog& dialog = open(SettingsSection::profile);
  auto* page = findWidget<ui::ProfileScreen>(*dialog.body());
  ASSERT_NE(page, nullptr);
  auto* photo = dynamic_cast<ui::AppTextButton*>(findWhere(*page, [](Gtk::Widget& widget) {
    auto* button = dynamic_cast<ui::AppTextButton*>(&widget);
    return button && button->options().semanticLabel == std::optional<std::string>("Add a photo");
  }));
  // A row's icon, built in the secondary text colour of the palette shown then.
  Gtk::Widget* iconRow = findWhere(*page, [](Gtk::Widget& widget) {
    auto* row = dynamic_cast<ui::SettingsRow*>(&widget);
    return row && row->hasIcon();
  });
  // A missing row gives a null icon instead of a crash, and the assertion below then reports it
  // together with the other three look-ups.
  auto* icon = iconRow ? findWidget<ui::AppIcon>(*iconRow) : nullptr;
  auto* value = findWidget<ui::TextLine>(*page);
  auto* field = findWidget<ui::AppTextField>(*page);
  // These same four widgets are measured before and after the swap, so the page must keep them; a
  // rebuilt page would leave the pointers stale.
  ASSERT_TRUE(photo && icon && value && field);

  const auto dark = saveScreenshot(window, "settings_dialog_palette_swap_dark");
  // Ink on a dark ground is the lightest thing in the widget, so the upper bound is read here. On
  // the light page the ink is the darkest, and the checks there read the lower bound.
  EXPECT_GT(lumaRange(dark, window, *photo).second, 200) << "light ink on the dark page";
  EXPECT_GT(lumaRange(dark, window, *value).second, 150);
  EXPECT_GT(lumaRange(dark, window, *icon).second, 150);

  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  const auto light = saveScreenshot(window, "settings_dialog_palette_swap_light");
  EXPECT_LT(lumaRange(light, window, *photo).first, 110) << "the link's dark ink on the light page";
  EXPECT_LT(lumaRange(light, window, *value).first, 160) << "the account number in the light palette's role";
  // The light palette's secondary ink, neither the dark palette's light grey nor its ground as the knockout.
  const int iconInk = lumaRange(light, window, *icon).first;
  EXPECT_LT(iconInk, 110) << "the row's icon in the light palette's role";
  EXPECT_GT(iconInk, 40);
  int left = 0, top = 0;
  ASSERT_TRUE(field->translate_coordinates(window, 0, 0, left, top));
  // Samples the box near its right end instead of the text: a field 300 wide at left 100 is read
  // at x = 370, 26 below its top.
  const Rgb fill = pixelAt(light, left + field->get_allocated_width() - 30, top + 26);
  EXPECT_GT((299 * fill.r + 587 * fill.g + 114 * fill.b) / 1000, 200) << "the field's box in the light surface";
  ASSERT_NE(field->entry(), nullptr);
  // The editor's colour is read from its style context for its present state instead of from
  // pixels, so anti-aliased glyph edges play no part. The tolerance of 0.01 is about 2.5 steps out
  // of 255.
  const Gdk::RGBA ink = field->entry()->get_style_context()->get_color(field->entry()->get_state_flags());
  const theme::Color want = theme::AppPalette::light().textPrimary;
  EXPECT_NEAR(ink.get_red(), want.red, 0.01) << "the editor's text colour follows the swap";
  EXPECT_NEAR(ink.get_green(), want.green, 0.01);
  EXPECT_NEAR(ink.get_blue(), want.blue, 0.01);
}

TEST_F(SettingsDialogTest, WideCardShowsTheRailAndItsSearchSelectsOrMatchesNothing) {
  signInDemo();
  ui::SettingsDialog& dialog = open(SettingsSection::profile);
  ASSERT_TRUE(dialog.showsRail());
  EXPECT_EQ(dialog.tabs(), nullptr);
  EXPECT_EQ(dialog.rail()->headings(), (std::vector<std::string>{"Account", "This app", "Phones", "Help"}));
  EXPECT_EQ(dialog.rail()->rows().size(), 11u) << "no developer section while it is locked";
  EXPECT_NE(findWidget<ui::ProfileScreen>(*dialog.body()), nullptr);
  EXPECT_NE(findWidget<ui::ProfileFooter>(*dialog.body()), nullptr);
  // From a widget inside the body, both look-ups have to work: that it is embedded, and which
  // dialog holds it.
  EXPECT_TRUE(ui::SettingsHost::embedded(*dialog.body()));
  EXPECT_EQ(ui::SettingsDialog::of(*dialog.body()), &dialog);
  screenshot("settings_dialog_rail_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("settings_dialog_rail_light");

  // "dark" does not occur in the title "Appearance", so the search looks at more than titles.
  // Typing alone also moves the dialog to the match, with no tap on a row.
  typeSearch(dialog, "dark");
  EXPECT_EQ(dialog.section(), SettingsSection::appearance);
  EXPECT_EQ(railTitles(dialog), (std::vector<std::string>{"Appearance"}));

  typeSearch(dialog, "your");
  EXPECT_EQ(dialog.section(), SettingsSection::appearance) << "nothing matches: the section stays";
  EXPECT_TRUE(dialog.rail()->showsNothingMatches());
  EXPECT_TRUE(dialog.rail()->rows().empty());
  screenshot("settings_dialog_nothing_matches_light");

  // An emptied search brings the full list back.
  typeSearch(dialog, "");
  EXPECT_EQ(dialog.rail()->rows().size(), 11u);

  // Developer settings turned on join the list at the end of "Help".
  state->preferences().setDeveloperUnlocked(true);
  test::settle(window);
  EXPECT_EQ(railTitles(dialog).back(), "Developer");
}

TEST_F(SettingsDialogTest, ANarrowCardHasTabsAndNoSearchAndASmallWindowIsFilled) {
  signInDemo();
  resize(936, 700);  // a card of 0.72 x 936 = 673.92: tabs
  ui::SettingsDialog& dialog = open(SettingsSection::controls);
  EXPECT_FALSE(dialog.fillsWindow());
  EXPECT_FALSE(dialog.showsRail());
  ASSERT_NE(dialog.tabs(), nullptr);
  EXPECT_EQ(dialog.tabs()->tabs().size(), 11u);
  int selected = 0;
  // Adding up the selected tabs catches both faults at once: none selected gives 0 and two
  // selected give 2.
  for (auto* tab : dialog.tabs()->tabs()) selected += tab->selected() ? 1 : 0;
  EXPECT_EQ(selected, 1);
  EXPECT_LT(dialog.get_allocated_width(), 700);
  screenshot("settings_dialog_tabs_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("settings_dialog_tabs_light");

  dialog.tabs()->tabs().front()->options().onTap();
  test::settle(window);
  EXPECT_EQ(dialog.section(), SettingsSection::profile);
  // The first dialog goes before the resize, so the next one is opened and laid out at the new
  // width.
  close(dialog);

  // One unit narrower crosses the limit: at 936 there is still a card, at 935 the dialog takes the
  // whole window.
  resize(935, 700);
  ui::SettingsDialog& full = open(SettingsSection::legal);
  EXPECT_TRUE(full.fillsWindow());
  EXPECT_EQ(full.get_allocated_width(), 935);
}

TEST_F(SettingsDialogTest, TheNarrowTabStripScrollsTheChosenTabIntoView) {
  signInDemo();
  resize(936, 700);
  ui::SettingsDialog& dialog = open(SettingsSection::legal);
  ASSERT_NE(dialog.tabs(), nullptr);
  // Wholly inside the strip's view.
  const auto inView = [&](ui::SettingsTabs& strip) {
    const auto adjustment = strip.get_hadjustment();
    for (auto* tab : strip.tabs()) {
      if (!tab->selected()) continue;
      int x = 0, y = 0;
      tab->translate_coordinates(strip, 0, 0, x, y);
      // The position is relative to the strip as shown, so scrolling is already counted in. In a
      // strip 673 wide, a tab at x = 600 with width 90 ends at 690 and is not in view.
      return x >= 0 && x + tab->get_allocated_width() <= strip.get_allocated_width();
    }
    // Reached only when no tab is selected. A page size is not negative, so the answer is false.
    return adjustment->get_page_size() < 0;
  };
  // Precondition for the rest: if all tabs fitted, the strip could not scroll and the checks on
  // its position would prove nothing.
  ASSERT_LT(dialog.tabs()->get_hadjustment()->get_page_size(), dialog.tabs()->get_hadjustment()->get_upper())
      << "the strip is wider than the card";
  EXPECT_GT(dialog.tabs()->scrolled(), 0) << "opened at a section far along the strip";
  EXPECT_TRUE(inView(*dialog.tabs()));
  screenshot("settings_dialog_tabs_far_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("settings_dialog_tabs_far_light");

  // Back to the first tab: the strip follows it back.
  dialog.tabs()->tabs().front()->options().onTap();
  test::settle(window);
  ASSERT_EQ(dialog.section(), SettingsSection::profile);
  EXPECT_EQ(dialog.tabs()->scrolled(), 0);
  EXPECT_TRUE(inView(*dialog.tabs()));

  // A tab already in view leaves the strip where the user put it.
  const auto adjustment = dialog.tabs()->get_hadjustment();
  // An offset the strip would not choose by itself, so that a later value of exactly 40 shows it
  // was left alone.
  adjustment->set_value(40);
  test::settle(window);
  ui::SettingsTab* visible = nullptr;
  for (auto* tab : dialog.tabs()->tabs()) {
    int x = 0, y = 0;
    tab->translate_coordinates(*dialog.tabs(), 0, 0, x, y);
    // The strict comparisons leave out tabs that touch or cross an edge, since choosing one of
    // those might move the strip.
    if (!tab->selected() && x > 0 && x + tab->get_allocated_width() < dialog.tabs()->get_allocated_width()) {
      visible = tab;
      break;
    }
  }
  ASSERT_NE(visible, nullptr);
  visible->options().onTap();
  test::settle(window);
  EXPECT_EQ(dialog.tabs()->scrolled(), 40);
  EXPECT_TRUE(inView(*dialog.tabs()));
}

TEST_F(SettingsDialogTest, TheBodysEdgeShadesFadeInAndOutOver120Ms) {
  signInDemo();
  // The fixture turned motion off; the fades need it on. The stepped frames are set up before the
  // dialog opens, so that its first fade is under the test's control too.
  ui::setMotionEnabled(true);
  SteppedFrames frames;
  ui::SettingsDialog& dialog = open(SettingsSection::profile);
  ASSERT_TRUE(runLoopUntil([&] { return dialog.edgeBelow(); })) << "profile has more than the card holds";
  const ui::SettingsBodyFrame& shades = dialog.bodyFrame();
  EXPECT_LT(shades.belowShown(), 1) << "the shade fades in";
  // Twelve steps of 50 ms make 600 ms, far beyond the 120 ms of a fade, so the shade must stand at
  // exactly 1.
  for (int i = 0; i < 12; ++i) {
    frames.step(std::chrono::milliseconds(50));
    drainLoop();
  }
  EXPECT_EQ(shades.belowShown(), 1);
  EXPECT_EQ(shades.aboveShown(), 0);

  // Scrolled to the end: the bottom shade fades out as the top one fades in.
  auto* scroller = findWidget<Gtk::ScrolledWindow>(*dialog.body());
  ASSERT_NE(scroller, nullptr);
  const auto adjustment = scroller->get_vadjustment();
  // The largest value an adjustment can take is its upper bound less one page: with 1400 of
  // content and 500 in view, that is 900.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  ASSERT_TRUE(runLoopUntil([&] { return dialog.edgeAbove() && !dialog.edgeBelow(); }));
  // The fade has run for 30 or 31 ms after these two steps, depending on which frame it counts
  // from. 30 / 120 is 0.25 and 31 / 120 is 0.258, both within the tolerance.
  frames.step(std::chrono::milliseconds(1));
  frames.step(std::chrono::milliseconds(30));
  EXPECT_NEAR(shades.aboveShown(), 0.25, 0.05) << "a quarter of 120 ms";
  EXPECT_NEAR(shades.belowShown(), 0.75, 0.05);
  test::settle(window);
  screenshot("settings_dialog_edge_shades_fading_dark");
  // Another 100 ms takes the total past 120, so both shades must have reached their end values
  // exactly.
  frames.step(std::chrono::milliseconds(100));
  EXPECT_EQ(shades.aboveShown(), 1);
  EXPECT_EQ(shades.belowShown(), 0);
  test::settle(window);
  screenshot("settings_dialog_edge_shade_top_dark");
  ui::applyPalette(theme::AppPalette::light());
  for (int i = 0; i < 12; ++i) {
    frames.step(std::chrono::milliseconds(50));
    drainLoop();
  }
  test::settle(window);
  screenshot("settings_dialog_edge_shade_top_light");

  // Another section starts without shades.
  dialog.select(SettingsSection::legal);
  // No frame is stepped between the selection and these checks, so the shades have to drop at once
  // instead of fading out. The frame object is the one fetched before the change, kept across
  // sections.
  EXPECT_EQ(shades.aboveShown(), 0);
  EXPECT_EQ(shades.belowShown(), 0);
}

TEST_F(SettingsDialogTest, PublishesItsSectionAndCoversTheAddressOncePerDialog) {
  signInDemo();
  // Gives the address something to be covered before the dialog opens.
  WebAddress::frame("/devices", "Phones");
  ui::SettingsDialog& first = open(SettingsSection::legal);
  EXPECT_EQ(WebAddress::coverCount(), 1u);
  EXPECT_EQ(WebAddress::current()->address, "/settings/legal");
  for (SettingsSection section : {SettingsSection::support, SettingsSection::status, SettingsSection::privacy}) {
    first.select(section);
    test::settle(window);
    EXPECT_EQ(settings::settingsSectionShown().value(), section);
  }
  EXPECT_EQ(WebAddress::coverCount(), 1u) << "section changes swap the one cover";
  EXPECT_EQ(WebAddress::current()->address, "/settings/privacy");

  // A second dialog on top publishes; closing it clears the value, since it published last.
  ui::SettingsDialog& second = open(SettingsSection::support);
  EXPECT_EQ(WebAddress::coverCount(), 2u);
  EXPECT_EQ(ui::SettingsDialog::open(), &second);
  close(second);
  EXPECT_EQ(settings::settingsSectionShown().value(), std::nullopt);
  // The cover and the published section part ways here: the first dialog's cover shows again by
  // itself, while the section stays empty until that dialog changes.
  EXPECT_EQ(WebAddress::coverCount(), 1u);
  EXPECT_EQ(WebAddress::current()->address, "/settings/privacy");

  // The first one republishes on its next change, and takes its cover with it when it goes.
  first.select(SettingsSection::legal);
  test::settle(window);
  EXPECT_EQ(settings::settingsSectionShown().value(), SettingsSection::legal);
  close(first);
  EXPECT_EQ(settings::settingsSectionShown().value(), std::nullopt);
  EXPECT_EQ(WebAddress::coverCount(), 0u);
}

TEST_F(SettingsDialogTest, HeightFitsItsContentWithinBoundsAndIsNotMeasuredWhileNothingChanges) {
  signInDemo();
  ui::SettingsDialog& dialog = open(SettingsSection::legal);
  ASSERT_TRUE(runLoopUntil([&] { return dialog.fittedHeight().has_value(); }));
  // Settled: the loads of the first frame are in and the card stands at its fitted height.
  int measured = -1;
  // Goes on until a round passes without a new measurement, for at most 20 rounds. The start value
  // of -1 matches no count, so at least one round runs: counts of 3, 5 and 5 end with `measured`
  // at 5.
  for (int round = 0; round < 20 && measured != dialog.measureCount(); ++round) {
    measured = dialog.measureCount();
    drainLoop();
    test::settle(window);
  }
  const double fitted = *dialog.fittedHeight();
  EXPECT_GE(fitted, 320);
  EXPECT_LE(fitted, 660);
  // The allocation is a whole number and the fitted height a fraction, hence the tolerance of one.
  EXPECT_NEAR(dialog.get_allocated_height(), fitted, 1.0);

  for (int i = 0; i < 5; ++i) {
    drainLoop();
    test::settle(window);
  }
  EXPECT_EQ(dialog.measureCount(), measured) << "an idle dialog measures nothing";

  // Profile has more to show than the card can hold: the card grows to its maximum.
  dialog.select(SettingsSection::profile);
  // A higher count is the sign that the new section has been measured; the height read before that
  // could still be the old one.
  ASSERT_TRUE(runLoopUntil([&] { return dialog.measureCount() > measured; }));
  test::settle(window);
  EXPECT_LE(dialog.get_allocated_height(), 660);
}

TEST_F(SettingsDialogTest, AConversationOpensOverTheSupportHomeAndTheHeaderReturnsAfterBack) {
  signInDemo();
  ui::SettingsDialog& dialog = open(SettingsSection::support, "tk_1");
  ASSERT_NE(dialog.supportNavigator(), nullptr);
  // Two pages: the support home, and on it the conversation of the ticket passed to `open`.
  EXPECT_EQ(dialog.supportNavigator()->depth(), 2u);
  EXPECT_NE(dynamic_cast<ThreadStandIn*>(&dialog.supportNavigator()->current()->widget()), nullptr);
  EXPECT_FALSE(dialog.headerShown());
  EXPECT_TRUE(settings::sectionOverSupport(settings::settingsSectionShown().value()));

  dialog.supportNavigator()->pop();
  test::settle(window);
  EXPECT_TRUE(dialog.headerShown());
  EXPECT_NE(dynamic_cast<ui::SupportScreen*>(&dialog.supportNavigator()->current()->widget()), nullptr);

  // Choosing support again builds a fresh body with the conversation on top once more.
  dialog.select(SettingsSection::legal);
  dialog.select(SettingsSection::support);
  test::settle(window);
  EXPECT_EQ(dialog.supportNavigator()->depth(), 2u);
  EXPECT_FALSE(dialog.headerShown());

  // A page opened from elsewhere lands on the same stack.
  dialog.select(SettingsSection::profile);
  dialog.openPage(std::make_unique<ThreadStandIn>("tk_2"));
  test::settle(window);
  // `openPage` moved the dialog from profile to support by itself. The label's text below proves
  // that the new page is on top, not the "tk_1" conversation the dialog was opened with.
  EXPECT_EQ(dialog.section(), SettingsSection::support);
  EXPECT_EQ(dynamic_cast<ThreadStandIn*>(&dialog.supportNavigator()->current()->widget())->get_text(),
            "Conversation tk_2");
  EXPECT_FALSE(dialog.headerShown());
}

TEST_F(SettingsDialogTest, ARefusedSaveIsToldOnlyWhileTheDialogIsShown) {
  signInDemo();
  // The service takes its time from the test's clock, so an answer with a delay is held until the
  // clock is moved.
  cloud.setClock(time.clock);
  ui::SettingsDialog& dialog = open(SettingsSection::behaviour);
  cloud.script("PATCH", "/v1/account/preferences", Answer::error(422, "invalid", "Not now."), 1);
  const bool before = state->preferences().preferences().haptics;
  runTask(dialog.changeNow([before](models::Preferences& preferences) { preferences.haptics = !before; }));
  drainLoop();
  EXPECT_EQ(shownToastText(), "Couldn't save: Not now.");
  EXPECT_EQ(state->preferences().preferences().haptics, before) << "the state puts it back";
  // Cleared so that the empty text expected at the end speaks for the second save alone.
  ui::Toast::dismiss();

  Answer late = Answer::error(422, "invalid", "Too late.");
  late.delay = std::chrono::seconds(1);
  cloud.script("PATCH", "/v1/account/preferences", late, 1);
  dialog.change([before](models::Preferences& preferences) { preferences.haptics = !before; });
  // Waits until the request is out and its answer held. Closing earlier could end the dialog
  // before there was a save to refuse.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  close(dialog);
  time.clock.advance(std::chrono::seconds(1));
  // The save finishes in the state although its dialog is gone, so the refusal does arrive and
  // must stay untold.
  ASSERT_TRUE(runLoopUntil([&] { return state->preferences().pendingPreferenceSaves() == 0; }));
  drainLoop();
  EXPECT_EQ(shownToastText(), "");
}

TEST_F(SettingsDialogTest, DeleteAccountLeavesNoDialogBehind) {
  signInDemo();
  ui::SettingsDialog& dialog = open(SettingsSection::profile);
  auto* footer = findWidget<ui::ProfileFooter>(*dialog.body());
  ASSERT_NE(footer, nullptr);
  footer->deleteAccount();
  ASSERT_TRUE(runLoopUntil([&] {
    return navigator.current() && dynamic_cast<ui::DeleteAccountScreen*>(&navigator.current()->widget());
  }));
  // Searches from the navigator itself, not from its current page, so a dialog left underneath the
  // new screen would be found as well.
  EXPECT_TRUE(runLoopUntil([&] { return findWidget<ui::SettingsDialog>(navigator) == nullptr; }));
}

}  // namespace
}  // namespace zelvo::test
