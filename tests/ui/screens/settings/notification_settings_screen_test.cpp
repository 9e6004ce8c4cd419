/*
 * Drives the notification settings page in a window over a scripted service, comparing what its
 * switches and rows show with the record held in the app state and with the PATCH requests sent.
 * Each test signs in, scripts any special answers, and then opens the page, because opening it
 * starts the load; most then wait for loading to end before touching a switch. Changes run from a
 * switch or the time wheel into the state and on to the service, and a refusal travels back the
 * same way.
 */
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/clock_format_scope.h"
#include "ui/runtime/transition.h"
#include "ui/screens/settings/notification_settings_screen.h"
#include "ui/screens/settings/settings_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/time_wheel_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::NotificationCategory;

constexpr const char* kRoute = "/v1/account/notification-settings";

class NotificationSettingsScreenTest : public AppWindowFixture {
 protected:
  // Motion is turned off so that widgets reach their final look without waiting for animations.
  // The page registry is shared, so it is emptied before the settings pages are defined and starts
  // the same for each test.
  NotificationSettingsScreenTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::defineSettingsPages();
  }
  // The toast, palette, page registry and motion setting outlive the fixture, so each is put back
  // here; otherwise a test that stopped halfway, for instance in the light palette, would change
  // the ones after it.
  ~NotificationSettingsScreenTest() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }
  // The page comes from the registry, so its registration is tested too. Its typed pointer is
  // taken before ownership moves to the window, and the reference returned is good only while the
  // page stays open.
  ui::NotificationSettingsScreen& open() {
    auto page = ui::Pages::build(ui::PageKey::notificationSettings, {});
    auto* made = dynamic_cast<ui::NotificationSettingsScreen*>(page.get());
    EXPECT_NE(made, nullptr);
    openPage(std::move(page));
    test::settle(window);
    return *made;
  }
  const models::NotificationSettings& kept() { return state->notificationSettings().notificationSettings(); }
  // Calls the tap handler directly instead of clicking, so it works for a switch that is scrolled
  // out of view.
  void flip(ui::NotificationSettingsScreen& page, const std::string& name) {
    ui::AppSwitch* toggle = page.switchNamed(name);
    ASSERT_NE(toggle, nullptr) << name;
    toggle->options().onTap();
    drainLoop();
    test::settle(window);
  }
  // Takes one picture in each palette and ends in dark, so the steps after it carry on in the
  // palette they started with.
  void shoot(const std::string& name) {
    test::settle(window);
    screenshot(name + "_dark");
    ui::applyPalette(theme::AppPalette::light());
    test::settle(window);
    screenshot(name + "_light");
    ui::applyPalette(theme::AppPalette::dark());
    test::settle(window);
  }
  // The wheel is searched for again on each pass, as the navigator has it only once it has been
  // pushed. The result is null if it never appears, so callers assert on it.
  ui::TimeWheelSheet* waitForWheel() {
    ui::TimeWheelSheet* sheet = nullptr;
    runLoopUntil([&] {
      sheet = navigator.current() ? findWidget<ui::TimeWheelSheet>(navigator.current()->widget()) : nullptr;
      return sheet != nullptr;
    });
    test::settle(window);
    return sheet;
  }
};

TEST_F(NotificationSettingsScreenTest, AFreshRecordThenAChannelOffDimsItsCategoriesAndKeepsThem) {
  signInDemo();
  cloud.setClock(time.clock);
  // An empty object stands for an account that has never saved anything, so every value checked
  // after the load is a default. The one-second delay on the test's clock keeps the page in its
  // loading state until the clock is advanced.
  Answer slow = Answer::json(nlohmann::json::object());
  slow.delay = std::chrono::seconds(1);
  cloud.script("GET", kRoute, slow, 1);
  auto& page = open();
  EXPECT_TRUE(page.loading());
  shoot("notification_settings_loading");
  time.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(runLoopUntil([&] { return !page.loading(); }));
  test::settle(window);

  for (const char* name : {"Push notifications", "Email notifications", "Billing, push", "Phone status, email",
                           "Quiet hours"}) {
    ASSERT_NE(page.switchNamed(name), nullptr) << name;
  }
  for (const char* on : {"Push notifications", "Email notifications", "Billing, push", "Billing, email",
                         "Phone status, push", "Support, email"}) {
    EXPECT_TRUE(page.switchNamed(on)->value()) << on;
  }
  // These two are the defaults that start off, so the page cannot simply show every switch as on.
  EXPECT_FALSE(page.switchNamed("Phone status, email")->value());
  EXPECT_FALSE(page.switchNamed("Quiet hours")->value());

  // With storage off and billing left on, the two dimmed switches have different stored values. A
  // channel that overwrote its categories would make them equal and be caught.
  flip(page, "Storage, push");  // off, then the whole channel off
  flip(page, "Push notifications");
  ASSERT_TRUE(runLoopUntil([&] { return !kept().push; }));
  test::settle(window);
  ui::AppSwitch* storage = page.switchNamed("Storage, push");
  ui::AppSwitch* billing = page.switchNamed("Billing, push");
  EXPECT_FALSE(storage->value()) << "shows its stored value, dimmed";
  EXPECT_TRUE(billing->value());
  // Dimming has two parts, checked separately: the switch takes no taps, and it is drawn at 0.45
  // opacity while still showing its own value.
  EXPECT_FALSE(billing->options().enabled);
  EXPECT_NEAR(billing->get_opacity(), 0.45, 0.01);
  EXPECT_FALSE(page.switchNamed("Quiet hours")->options().enabled) << "quiet hours are for pushes";
  // Turning pushes off must leave the email channel usable.
  EXPECT_FALSE(page.switchNamed("Email notifications")->options().enabled == false);

  flip(page, "Push notifications");
  ASSERT_TRUE(runLoopUntil([&] { return kept().push; }));
  test::settle(window);
  EXPECT_FALSE(page.switchNamed("Storage, push")->value()) << "back unchanged";
  EXPECT_TRUE(page.switchNamed("Billing, push")->options().enabled);
  EXPECT_FALSE(kept().pushOn.at(NotificationCategory::storage));
}

TEST_F(NotificationSettingsScreenTest, QuietHoursHideTheirRowsKeepTheirTimesAndStoreAPickedTime) {
  signInDemo();
  // The twelve-hour format is in place before the page is built. It affects display only: the
  // stored "22:00" is shown as "10:00 PM", and the record keeps the 24-hour text.
  ui::ClockFormatScope format{*root, ClockFormat::twelveHour};
  auto& page = open();
  ASSERT_TRUE(runLoopUntil([&] { return !page.loading(); }));
  EXPECT_EQ(page.row("From"), nullptr);
  flip(page, "Quiet hours");
  // The time rows exist only while quiet hours are on, so row() returning null is how the test
  // sees them hidden.
  ASSERT_TRUE(runLoopUntil([&] { return page.row("From") != nullptr; }));
  EXPECT_NE(page.row("Until"), nullptr);
  EXPECT_NE(page.switchNamed("Still push urgent notifications"), nullptr);
  EXPECT_EQ(page.label("22:00"), "10:00 PM");
  shoot("notification_settings_quiet_hours");

  // "Until": the wheel opens at the stored time; a pick is stored as HH:MM.
  page.row("Until")->surface()->options().onTap();
  ui::TimeWheelSheet* wheel = waitForWheel();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->time(), (TimeOfDay{7, 0}));
  // The wheel runs in half hours from midnight: position 15 is 15 × 30 = 450 minutes, or 07:30,
  // one step after the stored 07:00.
  wheel->wheel().settleOn(15);  // 07:30
  ASSERT_TRUE(runLoopUntil([&] { return wheel->time() == TimeOfDay{7, 30}; }));
  // Called only after the wheel reports the new time, since setting it earlier could store the old
  // one.
  wheel->set();
  ASSERT_TRUE(runLoopUntil([&] { return kept().quietEnd == "07:30"; })) << kept().quietEnd;

  // A dismissed wheel changes nothing.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("PATCH", kRoute).size() == 2; })) << "the switch, the pick";
  drainLoop();
  // Both earlier saves have arrived by now, so the count starts at 2; one still on its way would
  // look like a save made by the dismissal.
  const std::size_t saves = cloud.requestsTo("PATCH", kRoute).size();
  page.row("From")->surface()->options().onTap();
  wheel = waitForWheel();
  ASSERT_NE(wheel, nullptr);
  // Closing the wheel without set() is the dismissal.
  ui::popModal(*wheel);
  drainLoop();
  test::settle(window);
  EXPECT_EQ(cloud.requestsTo("PATCH", kRoute).size(), saves);
  EXPECT_EQ(kept().quietStart, "22:00");

  // Turning quiet hours off removes the rows but not the times, so the picked 07:30 is there when
  // they are turned on again.
  flip(page, "Quiet hours");
  ASSERT_TRUE(runLoopUntil([&] { return page.row("From") == nullptr; }));
  EXPECT_EQ(page.switchNamed("Still push urgent notifications"), nullptr);
  EXPECT_EQ(kept().quietEnd, "07:30") << "kept for the next time";
}

TEST_F(NotificationSettingsScreenTest, ARefusedSaveIsRestoredAndToldWhileThePageIsShown) {
  signInDemo();
  auto& page = open();
  ASSERT_TRUE(runLoopUntil([&] { return !page.loading(); }));
  cloud.script("PATCH", kRoute, Answer::error(422, "invalid", "Not today."), 1);
  // This switch starts on, so the flip asks for off; the refusal must bring both the record and
  // the switch back to on.
  flip(page, "Security, email");
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Couldn't save: Not today."; }));
  EXPECT_TRUE(kept().emailOn.at(NotificationCategory::security)) << "put back";
  test::settle(window);
  EXPECT_TRUE(page.switchNamed("Security, email")->value());
}

TEST_F(NotificationSettingsScreenTest, WithoutTheRouteTheNoteShowsAndSwitchesStillFlipWithoutRequests) {
  signInDemo();
  cloud.script("GET", kRoute, Answer::empty(404));
  cloud.script("PATCH", kRoute, Answer::empty(404));
  auto& page = open();
  ASSERT_TRUE(runLoopUntil([&] { return !page.loading(); }));
  test::settle(window);
  EXPECT_TRUE(page.notKeptNoteShown());
  shoot("notification_settings_not_kept");
  // Counted after the load, which has already met the 404. From then on a flip changes only the
  // local record, so the count must not move.
  const std::size_t asked = cloud.requestsTo("PATCH", kRoute).size();
  flip(page, "Sharing, push");
  EXPECT_FALSE(kept().pushOn.at(NotificationCategory::sharing));
  EXPECT_FALSE(page.switchNamed("Sharing, push")->value());
  EXPECT_EQ(cloud.requestsTo("PATCH", kRoute).size(), asked);
  EXPECT_EQ(shownToastText(), "");
}

TEST_F(NotificationSettingsScreenTest, HiddenRenewalsNameAGonePhoneAndShowAgainClearsThem) {
  signInDemo();
  runTask(state->phones().loadDevices());
  ASSERT_FALSE(state->phones().devices().empty());
  const models::CloudPhone& first = state->phones().devices().front();
  state->phones().setRenewalHidden(first.id, true);
  // No loaded phone has this id, so the page has no name to show for it and must fall back to a
  // general wording instead of dropping the entry.
  state->phones().setRenewalHidden("zz_gone", true);
  auto& page = open();
  ASSERT_TRUE(page.hiddenLine().has_value());
  // The line joins one entry per hidden id in the order they were hidden: the first phone's own
  // name, then the fallback.
  EXPECT_EQ(*page.hiddenLine(), first.name + ", A removed phone");
  ASSERT_NE(page.row("Hidden renewals"), nullptr);
  // Clears the known and the unknown id alike. The page is not reopened, so the row can only
  // vanish by the page following the change.
  state->phones().showAllRenewals();
  drainLoop();
  test::settle(window);
  EXPECT_EQ(page.row("Hidden renewals"), nullptr);
  EXPECT_TRUE(state->phones().hiddenRenewals().empty());
}

}  // namespace
}  // namespace zelvo::test
