// A phone's scheduled restart in a real window against the service double: the settings row with its switch and
// pencil, the restart sheet with its days, lines and button, and the time wheel.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "core/util/async/spawn.h"
#include "support/scoped_env.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_format_scope.h"
#include "ui/runtime/motion.h"
#include "ui/screens/device_settings/restart_switch_row.h"
#include "ui/screens/restart_schedule/restart_schedule_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/time_wheel_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using nlohmann::json;

// PUT saves a schedule and DELETE clears it, both on this path. The phone id stays a placeholder,
// so the counts below cover all phones in a test.
constexpr const char* kSchedulePath = "/v1/devices/{phone}/restart-schedule";

// Two levels of optional keep two answers apart: the outer one is filled once the wheel has
// closed, and the inner one is empty when it closed without a time. `out` is written when the task
// ends, so it must still exist then.
Task<void> wheelResult(Task<std::optional<TimeOfDay>> task, std::optional<std::optional<TimeOfDay>>* out) {
  *out = co_await std::move(task);
}

// The sheet's task gives no value, so a flag records that it has ended, whether by saving or by
// being dismissed. The task is taken by value and so lives in this coroutine until it is done.
Task<void> restartSheetEnded(Task<void> task, bool* done) {
  co_await std::move(task);
  *done = true;
}

// The centre of `widget` in its window.
std::pair<int, int> centreOf(Gtk::Widget& widget) {
  int x = 0, y = 0;
  // Half the size is a point in the widget's own coordinates, while the click helpers take the
  // window's. A widget 40 wide that starts at x 100 gives 120.
  widget.translate_coordinates(*widget.get_toplevel(), widget.get_allocated_width() / 2,
                               widget.get_allocated_height() / 2, x, y);
  return {x, y};
}

// Whether assistive technology hears `widget` as checked.
bool readsChecked(Gtk::Widget& widget) {
  // ATK hands out a new reference to the state set, which has to be released after the state has
  // been read.
  AtkStateSet* states = atk_object_ref_state_set(widget.get_accessible()->gobj());
  const bool checked = atk_state_set_contains_state(states, ATK_STATE_CHECKED);
  g_object_unref(states);
  return checked;
}

// The constructor signs in and opens a bare page; a test then adds settings rows to it or opens
// the sheet from it. Rows and sheet share the app's state, while the request counts come from the
// service double, so both sides of a save can be compared.
class RestartScheduleTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  RestartScheduleTest() {
    // It comes before the sign-in, and the saves below expect an offset of 0 minutes, so the
    // machine's own time zone must not show through.
    zone.set("TZ", "UTC");  // the virtual clock's offset is 0
    signInDemo();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // The pointer is taken before the page gives up ownership. Rows and sheets use this box as
    // their place in the window.
    host = page.get();
    openPage(std::move(page));
  }
  // The toast and the motion override are static and would carry over into the next test.
  ~RestartScheduleTest() override {
    ui::Toast::dismiss();
    ui::overrideReducedMotion(std::nullopt);
  }

  // Waits until the row is built and mapped, since a click needs a laid-out widget. The returned
  // reference stays good when more rows are added, because the vector holds pointers and only
  // those move.
  ui::RestartSwitchRow& addRow(const std::string& phoneId) {
    rows.push_back(std::make_unique<ui::RestartSwitchRow>(phoneId));
    host->pack_start(*rows.back(), false, false);
    rows.back()->show();
    runLoopUntil([&] { return rows.back()->row() != nullptr && rows.back()->row()->get_mapped(); });
    ::zelvo::test::settle(window);
    return *rows.back();
  }
  // The flag is reset so that one test can open several sheets in turn. spawn() lets the task run
  // on beside the test, which then drives the sheet. Callers check the result for null before
  // using it.
  ui::RestartScheduleSheet* openSheet(const std::string& phoneId) {
    sheetClosed = false;
    spawn("test", "restart sheet", restartSheetEnded(ui::showRestartScheduleSheet(*host, phoneId), &sheetClosed));
    auto* sheet = waitForSheet<ui::RestartScheduleSheet>(navigator);
    drainLoop();
    return sheet;
  }
  // Returns every label drawn in the row, title first, so a row that is off gives the title alone.
  // The row must still be present, because row() is dereferenced here.
  std::vector<std::string> subtitleOf(ui::RestartSwitchRow& row) {
    std::vector<std::string> texts;
    for (Gtk::Label* label : drawnLabels(*row.row())) texts.emplace_back(label->get_text());
    return texts;
  }
  // The counts run from the start of the test and are never reset, so a second save is expected as
  // 2.
  std::size_t puts() { return cloud.requestsTo("PUT", kSchedulePath).size(); }
  std::size_t deletes() { return cloud.requestsTo("DELETE", kSchedulePath).size(); }
  // This is the app's view of the phone, which can differ from what the service was asked to do.
  // It is empty when the phone has no schedule.
  const std::optional<models::RestartSchedule>& scheduleOf(const std::string& phoneId) {
    return state->phones().device(phoneId).restartSchedule;
  }

  ScopedEnv zone;
  // Member initialisers run before the constructor's body, so the 12-hour format is in force
  // before any page is opened. The wheel test switches it to 24 hours later.
  ui::ClockFormatScope format{*root, ClockFormat::twelveHour};
  Gtk::Box* host = nullptr;
  // The box does not own these rows, the fixture does. As members of the derived class they are
  // destroyed before the base class and its window.
  std::vector<std::unique_ptr<ui::RestartSwitchRow>> rows;
  bool sheetClosed = false;
};

TEST_F(RestartScheduleTest, TheRowSwitchesOffAndBackOnToTheSameSchedule) {
  ui::RestartSwitchRow& row = addRow("ph_games_1");
  EXPECT_TRUE(row.onSwitch().value());
  ASSERT_NE(row.pencil(), nullptr);
  EXPECT_EQ(row.pencil()->get_accessible()->get_name(), "Change the restart time");
  EXPECT_EQ(subtitleOf(row), (std::vector<std::string>{"Scheduled restart", "Mon, Thu at 4:30 AM"}));
  screenshot("restart_row_on");

  // Off by a real click on the switch: inert while the request runs.
  Answer slow = Answer::json({{"ok", true}});
  // The delay runs on the test's clock, so the answer is held until the clock is advanced below.
  // That leaves time to look at the row while it is busy.
  slow.delay = std::chrono::seconds(1);
  cloud.script("DELETE", kSchedulePath, slow, 1);
  const auto [x, y] = centreOf(row.onSwitch());
  clickAt(window, x, y);
  untilHeld();
  drainLoop();
  EXPECT_TRUE(row.busy());
  EXPECT_FALSE(row.onSwitch().options().onTap) << "inert while busy";
  time.clock.advance(std::chrono::seconds(1));
  runLoopUntil([&] { return !row.busy(); });
  drainLoop();
  EXPECT_EQ(deletes(), 1u);
  // The app's record is empty from here on, so the days and time sent when the row is switched on
  // again must have been kept apart from it.
  EXPECT_FALSE(scheduleOf("ph_games_1"));
  EXPECT_FALSE(row.onSwitch().value());
  EXPECT_EQ(row.pencil(), nullptr);
  EXPECT_EQ(subtitleOf(row), (std::vector<std::string>{"Scheduled restart"}));

  // On again in the same run: the days and time it had.
  row.set(true);
  runLoopUntil([&] { return !row.busy() && puts() == 1; });
  EXPECT_EQ(cloud.requestsTo("PUT", kSchedulePath).back().json(),
            (json{{"time", "04:30"}, {"days", {"mon", "thu"}}, {"timezone_offset_minutes", 0}}));
  ASSERT_TRUE(scheduleOf("ph_games_1"));
  EXPECT_EQ(scheduleOf("ph_games_1")->daysLabel(), "Mon, Thu");

  // A phone switched on for the first time gets 03:30, every day.
  ui::RestartSwitchRow& fresh = addRow("ph_work");
  EXPECT_FALSE(fresh.onSwitch().value());
  EXPECT_EQ(fresh.pencil(), nullptr);
  fresh.set(true);
  runLoopUntil([&] { return !fresh.busy() && puts() == 2; });
  // Every day is sent as an empty list of days, not as all seven names.
  EXPECT_EQ(cloud.requestsTo("PUT", kSchedulePath).back().json(),
            (json{{"time", "03:30"}, {"days", json::array()}, {"timezone_offset_minutes", 0}}));
  drainLoop();
  EXPECT_EQ(subtitleOf(fresh), (std::vector<std::string>{"Scheduled restart", "Every day at 3:30 AM"}));
}

TEST_F(RestartScheduleTest, TheRowSaysARefusalAndGoesWhenTheServiceHasNoSchedules) {
  ui::RestartSwitchRow& row = addRow("ph_work");
  cloud.script("PUT", kSchedulePath, Answer::error(409, "device_busy", "The phone is busy."), 1);
  row.set(true);
  runLoopUntil([&] { return !row.busy(); });
  // The service's own message follows the fixed words, so the user learns the reason.
  EXPECT_EQ(shownToastText(), "Couldn't save: The phone is busy.");
  drainLoop();
  EXPECT_FALSE(row.onSwitch().value()) << "the old state is back";

  ui::RestartSwitchRow& other = addRow("ph_games_1");
  // A 404 with no body is taken to mean that the service does not offer schedules at all, not that
  // this phone has none. The flag checked below therefore covers the whole service.
  cloud.script("DELETE", kSchedulePath, Answer::empty(404));
  other.set(false);
  runLoopUntil([&] { return !other.busy(); });
  drainLoop();
  EXPECT_FALSE(state->phones().serviceCarriesRestartSchedule());
  EXPECT_EQ(other.row(), nullptr);
  EXPECT_FALSE(other.get_visible());
  // This row belongs to the other phone, whose request was refused for a different reason, yet it
  // goes as well.
  EXPECT_EQ(row.row(), nullptr) << "every phone's row goes";
}

TEST_F(RestartScheduleTest, TheSheetWantsADayAndSavesDaysAndTime) {
  ui::overrideReducedMotion(true);  // the days light at once for the screenshot
  addRow("ph_games_1");
  ui::RestartScheduleSheet* sheet = openSheet("ph_games_1");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->onSwitch().value());
  const std::vector<std::string> lines = sheet->shownLines();
  // The four lines are the days, the next restart, the note about the clock, and the general hint.
  // The note is there because this schedule was saved at another offset than the app has now.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Mon, Thu");
  EXPECT_EQ(lines[1].rfind("Next restart ", 0), 0u) << lines[1];
  // Saved an hour east of the clock the app has now.
  EXPECT_EQ(lines[2], "Saved on UTC+1; your clock is now UTC+0. Save to move it to your clock.");
  EXPECT_EQ(lines[3], "On your clock (UTC+0). A phone that is off at the time stays off.");

  // Every lit day put out: the warning, no next restart, no saving.
  auto monday = sheet->dayRow().day(1).get_accessible();
  EXPECT_EQ(monday->get_role(), Atk::ROLE_TOGGLE_BUTTON);
  EXPECT_EQ(monday->get_name(), "Monday");
  EXPECT_TRUE(readsChecked(sheet->dayRow().day(1)));
  // Days are numbered from Monday as 1, so 1 and 4 put out the two lit days, Monday and Thursday.
  sheet->toggleDay(1);
  sheet->toggleDay(4);
  EXPECT_FALSE(readsChecked(sheet->dayRow().day(1)));
  EXPECT_TRUE(sheet->daysWarn());
  EXPECT_EQ(sheet->shownLines().at(0), "Pick at least one day.");
  // The warning takes the place of the day list and the next-restart line goes, which leaves three
  // of the four.
  EXPECT_EQ(sheet->shownLines().size(), 3u) << "no next restart";
  EXPECT_FALSE(sheet->button().isEnabled());
  ::zelvo::test::settle(window);
  screenshot("restart_sheet_no_day");
  // Called directly, past the disabled button, to show that saving itself refuses a schedule
  // without days.
  sheet->save();
  drainLoop();
  EXPECT_EQ(puts(), 0u);

  // Wednesday by a real click clears the warning.
  const auto [x, y] = centreOf(sheet->dayRow().day(3));
  clickAt(window, x, y);
  runLoopUntil([&] { return !sheet->daysWarn(); });
  EXPECT_EQ(sheet->draft().lit(), (std::vector<int>{3}));
  EXPECT_TRUE(sheet->button().isEnabled());

  // The time through the wheel.
  sheet->pickTime();
  auto* wheel = waitForSheet<ui::TimeWheelSheet>(navigator);
  ASSERT_NE(wheel, nullptr);
  // Items are half hours from midnight, so 04:30 is 4 * 2 + 1 = 9, and item 14 below is 07:00.
  EXPECT_EQ(wheel->wheel().item(), 9) << "04:30";
  wheel->wheel().settleOn(14);
  EXPECT_EQ(wheel->time(), (TimeOfDay{7, 0}));
  wheel->set();
  // Set only changes the sheet's draft. Nothing goes to the service until the sheet is saved.
  runLoopUntil([&] { return sheet->draft().draft().time == "07:00"; });
  // The wheel has to be gone and the restart sheet back on top before the next edits.
  waitForSheet<ui::RestartScheduleSheet>(navigator);

  // Monday is lit again beside Wednesday. Thursday stays out, so the save should carry exactly
  // these two days.
  sheet->toggleDay(1);
  sheet->save();
  runLoopUntil([&] { return sheetClosed; });
  ASSERT_EQ(puts(), 1u);
  EXPECT_EQ(cloud.requestsTo("PUT", kSchedulePath).back().json(),
            (json{{"time", "07:00"}, {"days", {"mon", "wed"}}, {"timezone_offset_minutes", 0}}))
      << "saved on the clock the app has now";
  EXPECT_EQ(shownToastText(), "Restarts mon, wed at 7:00 AM");
}

TEST_F(RestartScheduleTest, DoneAndTurnOffBothClearTheSchedule) {
  ui::RestartScheduleSheet* sheet = openSheet("ph_work");
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->onSwitch().value());
  // The button's label depends on the phone's stored schedule: "Done" when there is none to clear,
  // "Turn off" when there is one.
  EXPECT_EQ(sheet->draft().buttonLabel(), "Done");
  EXPECT_TRUE(sheet->shownLines().empty()) << "nothing below the switch while off";
  sheet->save();
  runLoopUntil([&] { return sheetClosed; });
  EXPECT_EQ(deletes(), 1u) << "Done still sends the clearing request";
  EXPECT_EQ(shownToastText(), "Scheduled restart is off");

  sheet = openSheet("ph_games_1");
  ASSERT_NE(sheet, nullptr);
  sheet->setOn(false);
  EXPECT_EQ(sheet->draft().buttonLabel(), "Turn off");
  sheet->save();
  runLoopUntil([&] { return sheetClosed; });
  // This total includes the request from the first sheet.
  EXPECT_EQ(deletes(), 2u);
  EXPECT_FALSE(scheduleOf("ph_games_1"));
}

TEST_F(RestartScheduleTest, ARefusedSaveKeepsTheSheetAndItsEdits) {
  ui::RestartScheduleSheet* sheet = openSheet("ph_games_1");
  ASSERT_NE(sheet, nullptr);
  // Adds Friday to the draft only, which makes the draft and the stored schedule differ for the
  // checks after the refusal.
  sheet->toggleDay(5);
  cloud.script("PUT", kSchedulePath, Answer::error(409, "device_busy", "The phone is busy."), 1);
  sheet->save();
  // Holds as soon as save() returns, before the loop has run again, so a second click cannot slip
  // in between.
  EXPECT_TRUE(sheet->busy());
  EXPECT_FALSE(sheet->button().isEnabled());
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_EQ(shownToastText(), "Couldn't save: The phone is busy.");
  // The same pointer shows that the sheet stayed open and was not closed and built again.
  EXPECT_EQ(waitForSheet<ui::RestartScheduleSheet>(navigator), sheet);
  EXPECT_EQ(sheet->draft().draft().daysLabel(), "Mon, Thu, Fri");
  EXPECT_EQ(scheduleOf("ph_games_1")->daysLabel(), "Mon, Thu") << "the phone keeps its schedule";
  EXPECT_FALSE(sheetClosed);
}

TEST_F(RestartScheduleTest, TheWheelStartsOnTheHalfHourAndGivesTheTimeBackUnmoved) {
  std::optional<std::optional<TimeOfDay>> picked;
  spawn("test", "wheel", wheelResult(ui::showTimeWheelSheet(*host, {3, 45}, "Restart at"), &picked));
  auto* sheet = waitForSheet<ui::TimeWheelSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // The wheel has no item for 03:45, so it rests on the half hour before: 3 * 2 + 1 = 7, which is
  // 03:30.
  EXPECT_EQ(sheet->wheel().item(), 7);
  EXPECT_EQ(sheet->wheel().chosen(), 7) << "03:30 is drawn as the choice";
  ::zelvo::test::settle(window);
  screenshot("time_wheel_12h");
  sheet->set();
  runLoopUntil([&] { return picked.has_value(); });
  // The original time comes back and not the 03:30 the wheel shows, so opening the wheel and
  // pressing Set cannot shift a time by itself.
  EXPECT_EQ(*picked, (TimeOfDay{3, 45})) << "unchanged when the wheel did not move";

  // 24-hour, near midnight: the last item; the keys and the mouse wheel turn it and it settles on whole items.
  format.update(ClockFormat::twentyFourHour);
  // Emptied again, or the wait at the end would be met by the first wheel's result.
  picked.reset();
  // From here on the test moves the frames itself, so the wait for the sheet has to step them too
  // or its entrance would not finish.
  SteppedFrames frames;
  spawn("test", "wheel", wheelResult(ui::showTimeWheelSheet(*host, {23, 59}, "Restart at"), &picked));
  runLoopUntil([&] {
    frames.step(std::chrono::milliseconds(50));  // the sheet's own entrance
    sheet = topSheetOf<ui::TimeWheelSheet>(navigator);
    return sheet && navigator.current()->isShown();
  });
  ASSERT_NE(sheet, nullptr);
  // 23:59 rests on 23:30, which is 23 * 2 + 1 = 47, the last of the 48 half hours.
  EXPECT_EQ(sheet->wheel().item(), 47);
  ::zelvo::test::settle(window);
  screenshot("time_wheel_24h");
  sheet->wheel().grab_focus();
  pressKey(window, GDK_KEY_Down);
  // Wrapping would have led to item 0, midnight.
  EXPECT_EQ(sheet->wheel().item(), 47) << "it does not wrap";
  pressKey(window, GDK_KEY_Up);
  EXPECT_TRUE(sheet->wheel().turning());
  frames.step(std::chrono::milliseconds(100));  // the animation's first frame
  frames.step(std::chrono::milliseconds(100));
  // After two steps of 100 ms the wheel is part of the way from 47 to 46, so the position is
  // strictly between them.
  EXPECT_GT(sheet->wheel().position(), 46.0);
  EXPECT_LT(sheet->wheel().position(), 47.0);
  EXPECT_EQ(sheet->time(), (TimeOfDay{23, 59})) << "nothing chosen until it settles";
  // Twenty steps of 50 ms are one second, enough for the turn to end on a whole item.
  for (int i = 0; i < 20; ++i) frames.step(std::chrono::milliseconds(50));
  EXPECT_FALSE(sheet->wheel().turning());
  EXPECT_EQ(sheet->wheel().position(), 46.0);
  // Once the wheel has moved, the time is that of its item: 46 half hours are 23:00, and the odd
  // minutes of 23:59 are gone.
  EXPECT_EQ(sheet->time(), (TimeOfDay{23, 0}));

  const auto [x, y] = centreOf(sheet->wheel());
  // The notch turns the wheel towards earlier times, one item from 46 to 45, which is 22:30.
  wheelNotchAt(window, x, y, false);
  for (int i = 0; i < 20; ++i) frames.step(std::chrono::milliseconds(50));
  EXPECT_EQ(sheet->time(), (TimeOfDay{22, 30}));
  // Closes the sheet without a result. The task still ends, so `picked` is filled, but with an
  // empty time, although the wheel had been moved.
  ui::popModal(*sheet);
  runLoopUntil([&] { return picked.has_value(); });
  EXPECT_EQ(*picked, std::nullopt) << "closed without Set";
}

}  // namespace
}  // namespace zelvo::test
