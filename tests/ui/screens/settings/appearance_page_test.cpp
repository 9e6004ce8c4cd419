// The Appearance page in a real window over the service double: the theme kept on this computer with its fading
// check, full-screen phones, the account's sideways full screen and lowest latency as stored extras, and the fit
// sheet.
#include <gtest/gtest.h>

#include "ui/screens/settings/preference_page_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/settings/appearance_screen.h"
#include "ui/screens/settings/choice_sheet.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::ThemeChoice;
using namespace std::chrono_literals;

class AppearancePageTest : public PreferencePageFixture {
 protected:
  ui::AppearanceScreen& open() { return openSettingsPage<ui::AppearanceScreen>("appearance"); }
  // What the local store holds under `key`, as written.
  std::optional<std::string> kept(const std::string& key) const {
    // A key that was never written, or was erased, gives nullopt rather than an empty string, so a
    // test can tell "nothing stored" from a stored value.
    auto it = store->values.find(key);
    return it == store->values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  using PreferencePageFixture::kept;
  // Clicks through a real pointer event and returns after settled(), so callers can read the
  // switch and the newest save straight away. The assertion ends only this helper: with a wrong
  // name the test records the failure and carries on.
  void flip(ui::AppearanceScreen& page, const std::string& name) {
    ui::AppSwitch* toggle = page.switchNamed(name);
    ASSERT_NE(toggle, nullptr) << name;
    clickMiddleOf(window, *toggle);
    settled();
  }
};

TEST_F(AppearancePageTest, TheThemeIsKeptHereWithAFadingCheckAndTheCurrentOneWritesNothing) {
  signInDemo();
  // Frames move only when the test steps them, which lets the fade be read at a chosen moment
  // instead of racing real time.
  SteppedFrames frames;
  auto& page = open();
  ASSERT_EQ(state->preferences().theme(), ThemeChoice::dark);
  EXPECT_EQ(page.option(ThemeChoice::dark).checkShown(), 1) << "shown at once on opening";
  EXPECT_EQ(page.option(ThemeChoice::light).checkShown(), 0);
  shoot("appearance_page");

  int notices = 0;
  ScopedConnection counting = state->preferences().changes().listen([&](const PreferencesChanged&) { ++notices; });
  // The key is erased first so that its absence after the click proves something: any write, even
  // of the same value, would bring it back.
  store->values.erase("appearance_theme");
  clickMiddleOf(window, page.option(ThemeChoice::dark));
  drainLoop();
  EXPECT_EQ(notices, 0);
  EXPECT_FALSE(kept("appearance_theme").has_value()) << "the current theme writes nothing";

  // Taken before either theme change and compared after both, so one count covers light and system
  // together.
  const std::size_t asked = saves().size();
  clickMiddleOf(window, page.option(ThemeChoice::light));
  ASSERT_TRUE(runLoopUntil([&] { return kept("appearance_theme").has_value(); }));
  EXPECT_EQ(kept("appearance_theme"), "light");
  EXPECT_EQ(state->preferences().theme(), ThemeChoice::light);
  test::settle(window);
  EXPECT_TRUE(page.option(ThemeChoice::light).current());
  // The zero step gives the fade its starting time. From there 100 ms reads about 0.5 on both
  // checks, one rising and one falling, and 200 ms in total reads exactly 1 and 0, so the fade
  // lasts at most 200 ms. Without the zero step the first 100 ms could be spent on starting it.
  frames.step(0ms);  // the fade's first frame
  frames.step(100ms);
  EXPECT_NEAR(page.option(ThemeChoice::light).checkShown(), 0.5, 0.05);
  EXPECT_NEAR(page.option(ThemeChoice::dark).checkShown(), 0.5, 0.05);
  frames.step(100ms);
  EXPECT_EQ(page.option(ThemeChoice::light).checkShown(), 1);
  EXPECT_EQ(page.option(ThemeChoice::dark).checkShown(), 0);

  clickMiddleOf(window, page.option(ThemeChoice::system));
  ASSERT_TRUE(runLoopUntil([&] { return kept("appearance_theme") == "system"; }));
  drainLoop();
  EXPECT_EQ(saves().size(), asked) << "not an account preference";
  // This is the base fixture's kept(), the account's preferences, not the overload that reads the
  // local store. The theme there must still equal that of a default Preferences after two local
  // changes.
  EXPECT_EQ(kept().theme, models::Preferences{}.theme) << "Preferences.theme is left alone";
  movePointerTo(window, 5, 5);
  shoot("appearance_page_system", &frames);
}

TEST_F(AppearancePageTest, FullScreenIsKeptHereAndTheAccountSwitchesStoreTheirExtras) {
  signInDemo();
  auto& page = open();
  const std::size_t before = saves().size();
  EXPECT_FALSE(page.switchNamed("Full screen phone")->value());
  flip(page, "Full screen phone");
  // The viewer state is checked without waiting, while the local store is given time to receive
  // its "1".
  EXPECT_TRUE(state->viewerSupport().fullscreenPhone());
  ASSERT_TRUE(runLoopUntil([&] { return kept("appearance_fullscreen") == "1"; }));
  EXPECT_TRUE(page.switchNamed("Full screen phone")->value());
  EXPECT_EQ(saves().size(), before) << "kept on this computer only";

  // Each extra is stored only when it differs from its default. The sideways switch starts on, so
  // turning it off stores false and turning it on again removes the key; the latency switch starts
  // off, so on stores true and off removes the key.
  struct Case {
    const char* name;
    const char* extra;
    bool startsOn;
    nlohmann::json storedOff;  // null: the key is removed
    nlohmann::json storedOn;
  };
  const std::vector<Case> cases{
      {"Full screen when the phone turns sideways", "viewer_auto_fullscreen", true, false, nullptr},
      {"Lowest latency", "viewer_lowest_latency", false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(page.switchNamed(c.name), nullptr);
    EXPECT_EQ(page.switchNamed(c.name)->value(), c.startsOn);
    // The switch goes to the opposite of its start and then back, so for one that starts on the
    // order is off, on. Both stored forms are checked and the account ends where it began, ready
    // for the next case.
    for (bool on : {!c.startsOn, c.startsOn}) {
      flip(page, c.name);
      EXPECT_EQ(page.switchNamed(c.name)->value(), on);
      const nlohmann::json extras = saves().back().json()["extras"];
      const nlohmann::json& expected = on ? c.storedOn : c.storedOff;
      if (expected.is_null()) {
        EXPECT_FALSE(extras.contains(c.extra)) << extras.dump();
      } else {
        // The null default makes a missing key fail the comparison with a readable dump.
        EXPECT_EQ(extras.value(c.extra, nlohmann::json()), expected) << extras.dump();
      }
    }
  }
  // A stored value other than true reads as off.
  runTask(state->preferences().updatePreferences([](models::Preferences& p) { p.extras["viewer_lowest_latency"] = "yes"; }));
  settled();
  EXPECT_FALSE(page.switchNamed("Lowest latency")->value());
}

TEST_F(AppearancePageTest, TheFitSheetSavesAPickAndADismissalSendsNothing) {
  signInDemo();
  auto& page = open();
  EXPECT_EQ(page.lineOf("Screen fit"), "Fit");
  const std::size_t before = saves().size();
  // The navigator is asked again on each pass because the sheet becomes its current entry only
  // after the click is handled. Waiting for it to be mapped matters too, since the clicks that
  // follow need a widget on screen. If the wait runs out the result can be null, so callers assert
  // on it.
  auto sheet = [&] {
    clickMiddleOf(window, *page.row("Screen fit"));
    ui::ChoiceSheet* found = nullptr;
    runLoopUntil([&] {
      found = navigator.current() ? findWidget<ui::ChoiceSheet>(navigator.current()->widget()) : nullptr;
      return found && found->get_mapped();
    });
    test::settle(window);
    return found;
  };
  // The loop is drained once the modal has gone, so a save started by the closing sheet is not
  // missed by the count that follows.
  auto gone = [&] {
    runLoopUntil([&] { return findWidget<ui::ModalStage>(navigator.current()->widget()) == nullptr; });
    drainLoop();
  };
  ui::ChoiceSheet* fit = sheet();
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->current(), 0u);
  shoot("appearance_fit_sheet");
  pressKey(window, GDK_KEY_Escape);
  gone();
  EXPECT_EQ(saves().size(), before);

  fit = sheet();
  ASSERT_NE(fit, nullptr);
  // Row 1 is the second choice, and its shown and stored names differ: the page says "Fill" while
  // the request carries "cover".
  clickMiddleOf(window, *fit->rows()[1]);
  gone();
  settled();
  EXPECT_EQ(kept().fit, models::StreamFit::cover);
  EXPECT_EQ(saves().size(), before + 1);
  EXPECT_EQ(saves().back().json()["viewer"]["fit"], "cover");
  EXPECT_EQ(page.lineOf("Screen fit"), "Fill");
}

TEST_F(AppearancePageTest, ARefusedSaveIsPutBackWithAToast) {
  signInDemo();
  auto& page = open();
  cloud.script("PATCH", kPreferencesRoute, Answer::error(422, "invalid", "Not now."), 1);
  clickMiddleOf(window, *page.switchNamed("Lowest latency"));
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Couldn't save: Not now."; }));
  settled();
  // Both the stored preference and the switch must return to off, as a refusal that reset only one
  // would leave the page and the account disagreeing.
  EXPECT_FALSE(kept().lowestLatency());
  EXPECT_FALSE(page.switchNamed("Lowest latency")->value());
}

}  // namespace
}  // namespace zelvo::test
