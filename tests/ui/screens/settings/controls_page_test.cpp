// The Controls page in a real window over the service double: the control-button sheet with its animated cards,
// the Back key's picker, the switches, a refused save and a service without the preferences route.
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "ui/screens/settings/preference_page_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/settings/choice_sheet.h"
#include "ui/screens/settings/control_style_sheet.h"
#include "ui/screens/settings/preferences_screen.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/control_style_demo.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::BackAction;
using models::ControlStyle;
using namespace std::chrono_literals;

class ControlsPageTest : public PreferencePageFixture {
 protected:
  ui::PreferencesScreen& open() { return openSettingsPage<ui::PreferencesScreen>("controls"); }
  std::size_t saveCount() { return saves().size(); }
};

TEST_F(ControlsPageTest, TheControlSheetPicksOnCardsAndKeepsOnlyWhatItsButtonUses) {
  signInDemo();
  SteppedFrames frames;
  auto& page = open();
  EXPECT_FALSE(page.notSyncedNoteShown());
  EXPECT_EQ(page.lineOf("Control button"), "Floating button");
  EXPECT_EQ(page.lineOf("Back button"), "Shows the controls first");
  shoot("controls_page");
  // Every later count is relative to this one: still the same after picking cards and after
  // Escape, one more after the first use of the button, two more after the second.
  const std::size_t before = saveCount();

  clickMiddleOf(window, *page.row("Control button"));
  auto* sheet = waitForSheet<ui::ControlStyleSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->choice(), ControlStyle::floating);
  EXPECT_EQ(sheet->buttonLabel(), "Use floating button");
  EXPECT_FALSE(sheet->hiddenLineShown());
  EXPECT_EQ(sheet->description().get_text(), "A round button you can drag anywhere");

  // Every card's demo loops on the frame clock.
  ui::ControlStyleDemo& demo = sheet->card(ControlStyle::edgeTab).demo();
  EXPECT_TRUE(demo.looping());
  frames.step(0ms);  // the loop's first frame
  // Progress is elapsed time over the loop's length: 1050 of 4200 ms is 0.25. The next 3150 ms
  // complete the 4200 and wrap progress to 0 rather than leaving it at 1.
  frames.step(1050ms);
  EXPECT_NEAR(demo.progress(), 0.25, 0.01);
  frames.step(3150ms);
  EXPECT_NEAR(demo.progress(), 0, 0.01) << "one loop is 4.2 s";
  demo.hide();
  EXPECT_FALSE(demo.looping()) << "off screen, no frames";
  // Showing the demo again must restart its loop, or a card that had been off screen once would
  // stay frozen.
  demo.show();
  test::settle(window);
  EXPECT_TRUE(demo.looping());

  clickMiddleOf(window, sheet->card(ControlStyle::hidden));
  test::settle(window);
  EXPECT_EQ(sheet->choice(), ControlStyle::hidden);
  EXPECT_TRUE(sheet->card(ControlStyle::hidden).picked());
  EXPECT_FALSE(sheet->card(ControlStyle::floating).picked());
  // The extra line belongs to the hidden style alone; it appears with this pick and goes again
  // when the edge tab is picked below.
  EXPECT_TRUE(sheet->hiddenLineShown());
  EXPECT_EQ(sheet->hiddenLine().get_text(), "Back opens the controls; Back again leaves the phone.");
  EXPECT_EQ(sheet->buttonLabel(), "Use hidden");
  // The demo that was hidden and shown needs a new first frame, while the others stand at a
  // completed loop. After 2100 of 4200 ms all of them are therefore halfway, and the picture comes
  // out the same on each run.
  frames.step(0ms);
  frames.step(2100ms);  // the panel open in every card
  movePointerTo(window, 5, 5);
  shoot("controls_sheet_hidden", &frames);

  clickMiddleOf(window, sheet->card(ControlStyle::edgeTab));
  test::settle(window);
  EXPECT_FALSE(sheet->hiddenLineShown());
  EXPECT_EQ(sheet->buttonLabel(), "Use edge tab");
  EXPECT_EQ(sheet->description().get_text(), "A small tab tucked into the screen edge");
  // Draining first gives a request wrongly sent by a card the chance to arrive before the count is
  // compared.
  drainLoop();
  EXPECT_EQ(saveCount(), before) << "a card only picks";

  // Closed any other way: nothing is sent, and the demos are gone with the sheet.
  pressKey(window, GDK_KEY_Escape);
  // From here `sheet` and `demo` refer to widgets that have left the window, so neither is used
  // again until a new sheet has been fetched.
  waitForSheetGone();
  EXPECT_EQ(saveCount(), before);
  EXPECT_EQ(kept().controlStyle, ControlStyle::floating);
  EXPECT_EQ(findWidget<ui::ControlStyleDemo>(window), nullptr);

  // Through the button.
  clickMiddleOf(window, *page.row("Control button"));
  sheet = waitForSheet<ui::ControlStyleSheet>();
  ASSERT_NE(sheet, nullptr);
  clickMiddleOf(window, sheet->card(ControlStyle::edgeTab));
  test::settle(window);
  // Only this button commits the pick. The wait for the sheet to go and then for the save keeps
  // the checks below from reading the old style.
  clickMiddleOf(window, sheet->button());
  waitForSheetGone();
  settled();
  EXPECT_EQ(kept().controlStyle, ControlStyle::edgeTab);
  EXPECT_EQ(saveCount(), before + 1);
  EXPECT_EQ(cloud.requestsTo("PATCH", kPreferencesRoute).back().json()["viewer"]["control_style"], "edge_tab");
  test::settle(window);
  EXPECT_EQ(page.lineOf("Control button"), "Edge tab");

  // Using the style already set still saves.
  clickMiddleOf(window, *page.row("Control button"));
  sheet = waitForSheet<ui::ControlStyleSheet>();
  ASSERT_NE(sheet, nullptr);
  // A reopened sheet starts from the stored style, not from the first card.
  EXPECT_EQ(sheet->choice(), ControlStyle::edgeTab);
  clickMiddleOf(window, sheet->button());
  waitForSheetGone();
  settled();
  EXPECT_EQ(saveCount(), before + 2);
}

TEST_F(ControlsPageTest, UnderReducedMotionEachCardShowsOneStillFrameWithThePanelOpen) {
  signInDemo();
  // Set before the sheet is built, so its demos never start a loop.
  ui::overrideReducedMotion(true);
  auto& page = open();
  clickMiddleOf(window, *page.row("Control button"));
  auto* sheet = waitForSheet<ui::ControlStyleSheet>();
  ASSERT_NE(sheet, nullptr);
  ui::ControlStyleDemo& demo = sheet->card(ControlStyle::floating).demo();
  EXPECT_FALSE(demo.looping());
  // Half of the loop is the same moment as 2.1 s of 4.2 s, when the panel is open. No time passes,
  // so the value can be compared exactly.
  EXPECT_EQ(demo.progress(), 0.5);
  ui::popModal(*sheet);
  waitForSheetGone();
}

TEST_F(ControlsPageTest, TheBackRowIsFixedWhileTheButtonIsHiddenAndPicksAfter) {
  signInDemo();
  // The exit action is stored on purpose along with the hidden style: the row would otherwise read
  // "Leaves the phone", so the text checked below can come only from the style overriding the
  // action.
  runTask(state->preferences().updatePreferences([](models::Preferences& p) {
    p.backAction = BackAction::exit;
    p.controlStyle = ControlStyle::hidden;
  }));
  auto& page = open();
  settled();
  ui::SettingsRow* back = page.row("Back button");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(page.lineOf("Back button"), "Shows the controls first") << "whatever is stored";
  EXPECT_EQ(back->surface(), nullptr) << "no tap, no chevron";
  clickMiddleOf(window, *back);
  // The loop is drained and the window settled before looking for a sheet, since one that was
  // merely slow to open would otherwise pass as absent.
  drainLoop();
  test::settle(window);
  EXPECT_EQ(findWidget<ui::ChoiceSheet>(window), nullptr);
  shoot("controls_page_hidden");

  runTask(state->preferences().updatePreferences([](models::Preferences& p) { p.controlStyle = ControlStyle::floating; }));
  settled();
  // The row is looked up again after the change of style, because the one fetched earlier had no
  // surface and the page may have replaced it.
  back = page.row("Back button");
  EXPECT_EQ(page.lineOf("Back button"), "Leaves the phone") << "the stored action";
  ASSERT_NE(back->surface(), nullptr);
  const std::size_t before = saveCount();

  clickMiddleOf(window, *back);
  auto* picker = waitForSheet<ui::ChoiceSheet>();
  ASSERT_NE(picker, nullptr);
  // The picker's order is the controls first at 0 and leaving at 1, so the stored exit action is
  // marked at 1.
  EXPECT_EQ(picker->current(), 1u);
  ASSERT_EQ(picker->rows().size(), 2u);
  shoot("controls_back_picker");
  pressKey(window, GDK_KEY_Escape);
  waitForSheetGone();
  EXPECT_EQ(saveCount(), before) << "a dismissal sends nothing";

  clickMiddleOf(window, *page.row("Back button"));
  picker = waitForSheet<ui::ChoiceSheet>();
  ASSERT_NE(picker, nullptr);
  // Row 0 differs from the stored action, so this pick moves exit back to controlsThenExit and
  // costs exactly one save.
  clickMiddleOf(window, *picker->rows()[0]);
  waitForSheetGone();
  settled();
  EXPECT_EQ(kept().backAction, BackAction::controlsThenExit);
  EXPECT_EQ(saveCount(), before + 1);
}

TEST_F(ControlsPageTest, ARefusedSwitchComesBackWithAToastOnlyWhileThePageIsShown) {
  signInDemo();
  // The service's delays run on the test's clock, which moves only when advanced; the second half
  // relies on this to hold an answer back.
  cloud.setClock(time.clock);
  auto& page = open();
  cloud.script("PATCH", kPreferencesRoute, Answer::error(422, "invalid", "Not today."), 1);
  ui::AppSwitch* haptics = page.switchNamed("Haptics");
  ASSERT_NE(haptics, nullptr);
  EXPECT_TRUE(haptics->value());
  clickMiddleOf(window, *haptics);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Couldn't save: Not today."; }));
  settled();
  EXPECT_TRUE(kept().haptics) << "put back";
  EXPECT_TRUE(page.switchNamed("Haptics")->value());
  // The first toast is cleared so that the empty text checked at the end speaks for the second
  // refusal alone.
  ui::Toast::dismiss();

  // A save still under way when the page goes: its refusal is told nowhere.
  Answer slow = Answer::error(422, "invalid", "Too late.");
  slow.delay = 2s;
  cloud.script("PATCH", kPreferencesRoute, slow, 1);
  clickMiddleOf(window, *page.switchNamed("Keep screen awake"));
  // The loop is drained but the clock is not moved, so the new value already shows while its
  // answer is still two seconds away.
  drainLoop();
  EXPECT_FALSE(kept().keepAwake) << "shown at once";
  navigator.maybePop();
  // The page has to be gone before the clock advances, or the refusal would arrive while it is
  // shown and a toast would be right.
  runLoopUntil([&] { return findWidget<ui::PreferencesScreen>(window) == nullptr; });
  time.clock.advance(2s);
  settled();
  // Putting the value back is the work of the preferences state, not of the page, so it happens
  // even with no page left to tell.
  EXPECT_TRUE(kept().keepAwake) << "put back";
  EXPECT_EQ(shownToastText(), "");
}

TEST_F(ControlsPageTest, WithoutThePreferencesRouteTheNoteShowsAndChangesStayHere) {
  signInDemo();
  // Both routes are scripted before the page opens, so the load finds the service without
  // preferences and the later changes meet the same 404.
  cloud.script("GET", kPreferencesRoute, Answer::empty(404));
  cloud.script("PATCH", kPreferencesRoute, Answer::empty(404));
  auto& page = open();
  ASSERT_TRUE(runLoopUntil([&] { return page.notSyncedNoteShown(); }));
  test::settle(window);
  shoot("controls_page_not_synced");
  // The switch is flipped off and then on, so a change is shown to hold in both directions. Unlike
  // the 422 above, a 404 neither puts the value back nor raises a toast.
  clickMiddleOf(window, *page.switchNamed("Keep screen awake"));
  settled();
  EXPECT_FALSE(kept().keepAwake);
  EXPECT_FALSE(page.switchNamed("Keep screen awake")->value());
  clickMiddleOf(window, *page.switchNamed("Keep screen awake"));
  settled();
  EXPECT_TRUE(kept().keepAwake);
  EXPECT_EQ(shownToastText(), "");
}

}  // namespace
}  // namespace zelvo::test
