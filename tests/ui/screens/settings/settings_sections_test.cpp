/*
 * Checks the rows of the settings sections inside the dialog: their values, whether they are
 * enabled, and what a tap changes or sends. Tests look a row up by its label, call its control's
 * callback directly, then wait on the state or on the requests the service has recorded. A change
 * of state or palette can make the rows anew, so row and control pointers hold only until the next
 * change and are looked up again, while the surrounding view stays. Two app-wide actions are
 * replaced by counters.
 */
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "core/settings/settings_section.h"
#include "core/state/app_state.h"
#include "support/fake_updater.h"
#include "support/recording_opener.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/screens/settings/settings_pages.h"
#include "ui/screens/settings/settings_sections.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_dropdown.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/setting_row.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using settings::SettingsSection;

constexpr const char* kNotificationRoute = "/v1/account/notification-settings";

class SettingsSectionsTest : public AppWindowFixture {
 protected:
  SettingsSectionsTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::defineSettingsPages();
    // Both actions capture the fixture. The destructor clears the table before the counters go, so
    // no action is left pointing at a dead fixture.
    ui::Pages::define(ui::ActionKey::developerUnlockTap, [this](const ui::PageArgs&) { ++taps; });
    ui::Pages::define(ui::ActionKey::checkForUpdate, [this](const ui::PageArgs&) { ++checks; });
  }
  ~SettingsSectionsTest() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  ui::SettingsRowsView& open(SettingsSection section) {
    if (!navigator.current()) openPage(std::make_unique<Gtk::Label>("Underneath"));
    (void)ui::showSettingsDialog(navigator, section);
    ui::SettingsRowsView* rows = nullptr;
    // The plain page underneath has no rows, so the search yields null until the dialog is the
    // current page and its section has been built.
    EXPECT_TRUE(runLoopUntil([&] {
      rows = navigator.current() ? findWidget<ui::SettingsRowsView>(navigator.current()->widget()) : nullptr;
      return rows != nullptr;
    }));
    test::settle(window);
    return *rows;
  }
  // Changes the palette twice and ends in dark, which makes the rows anew. Look rows and switches
  // up again after calling it.
  void shoot(const std::string& name) {
    test::settle(window);
    screenshot(name + "_dark");
    ui::applyPalette(theme::AppPalette::light());
    test::settle(window);
    screenshot(name + "_light");
    ui::applyPalette(theme::AppPalette::dark());
    test::settle(window);
  }
  template <class T>
  static T& controlOf(ui::SettingRow& row) {
    // A cast to a reference throws std::bad_cast for a control of another type, so a wrong guess
    // fails the test at this point instead of handing on a null pointer.
    return dynamic_cast<T&>(row.control());
  }
  // The switches of the "What to send" lines, by accessible name.
  static ui::AppSwitch* switchNamed(Gtk::Widget& root, const std::string& name) {
    // The vector works as a stack, so the child added last is searched first, with everything
    // below it. Of two switches with the same name, the later placed is returned; null means there
    // is none.
    std::vector<Gtk::Widget*> queue{&root};
    while (!queue.empty()) {
      Gtk::Widget* at = queue.back();
      queue.pop_back();
      if (auto* toggle = dynamic_cast<ui::AppSwitch*>(at); toggle && toggle->get_accessible()->get_name() == name) {
        return toggle;
      }
      if (auto* container = dynamic_cast<Gtk::Container*>(at)) {
        for (Gtk::Widget* child : container->get_children()) queue.push_back(child);
      }
    }
    return nullptr;
  }

  int taps = 0;
  int checks = 0;
};

TEST_F(SettingsSectionsTest, TheBackRowIsFixedWhileTheButtonIsHiddenAndComesBackAfter) {
  signInDemo();
  // Stored before the dialog opens and different from the action shown while the button is hidden,
  // so the two can be told apart below.
  runTask(state->preferences().updatePreferences([](models::Preferences& p) { p.backAction = models::BackAction::exit; }));
  ui::SettingsRowsView& view = open(SettingsSection::controls);
  ui::SettingRow* back = view.row("Back button");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(controlOf<ui::SelectBox<models::BackAction>>(*back).options().value, models::BackAction::exit);

  controlOf<ui::SelectBox<models::ControlStyle>>(*view.row("Control button")).options().onChanged(models::ControlStyle::hidden);
  ASSERT_TRUE(runLoopUntil([&] { return state->preferences().pendingPreferenceSaves() == 0; }));
  test::settle(window);
  // The change made the rows anew, so the earlier pointer is replaced before it is used.
  back = view.row("Back button");
  auto& box = controlOf<ui::SelectBox<models::BackAction>>(*back);
  // The shown action is derived from the control style: the box displays the fixed one and is
  // disabled, and the stored one is not overwritten.
  EXPECT_EQ(box.options().value, models::BackAction::controlsThenExit);
  EXPECT_FALSE(box.options().enabled);
  EXPECT_EQ(box.text(), "Shows the controls first");
  EXPECT_EQ(state->preferences().preferences().backAction, models::BackAction::exit) << "the stored action stays";
  shoot("settings_controls_hidden");

  controlOf<ui::SelectBox<models::ControlStyle>>(*view.row("Control button")).options().onChanged(models::ControlStyle::edgeTab);
  ASSERT_TRUE(runLoopUntil([&] { return state->preferences().pendingPreferenceSaves() == 0; }));
  test::settle(window);
  // The stored action was never touched, so it shows again as soon as the button is visible, with
  // nothing to restore.
  EXPECT_EQ(controlOf<ui::SelectBox<models::BackAction>>(*view.row("Back button")).options().value,
            models::BackAction::exit);
}

TEST_F(SettingsSectionsTest, NotificationSwitchesFollowTheirChannelAndARefusalIsRestoredSilently) {
  signInDemo();
  ui::SettingsRowsView& view = open(SettingsSection::notifications);
  // The record loads apart from the dialog's opening, so the switch values are read only once it
  // is in.
  ASSERT_TRUE(runLoopUntil([&] { return state->notificationSettings().notificationSettingsLoaded(); }));
  test::settle(window);
  ui::AppSwitch* billingPush = switchNamed(view, "Billing, push");
  ASSERT_NE(billingPush, nullptr);
  EXPECT_TRUE(billingPush->value()) << "a fresh record";
  EXPECT_FALSE(switchNamed(view, "Phone status, email")->value());
  EXPECT_EQ(view.row("Still push urgent ones"), nullptr) << "quiet hours are off";
  shoot("settings_notifications");

  // One field per change: the category entry, nothing else (the rows were made anew for the palettes).
  switchNamed(view, "Billing, push")->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return !cloud.requestsTo("PATCH", kNotificationRoute).empty(); }));
  drainLoop();
  // Turning one category off changes its own entry and leaves the main push switch on.
  EXPECT_FALSE(state->notificationSettings().notificationSettings().pushOn.at(models::NotificationCategory::billing));
  EXPECT_TRUE(state->notificationSettings().notificationSettings().push);

  // Push off: the push switches show off and are inert; the stored entries stay.
  switchNamed(view, "Push notifications")->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return !state->notificationSettings().notificationSettings().push; }));
  test::settle(window);
  ui::AppSwitch* support = switchNamed(view, "Support, push");
  // The switch shows on only when both the main switch and its own entry are on. Here the entry is
  // true and the main switch false, so it shows off.
  EXPECT_FALSE(support->value());
  EXPECT_FALSE(support->options().enabled);
  EXPECT_TRUE(state->notificationSettings().notificationSettings().pushOn.at(models::NotificationCategory::support));

  // A refused save is put back without a word.
  cloud.script("PATCH", kNotificationRoute, Answer::error(422, "invalid", "No."), 1);
  switchNamed(view, "Quiet hours")->options().onTap();
  // Refused requests are counted too: the billing entry, the main push switch, and this one make
  // three.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("PATCH", kNotificationRoute).size() == 3; }));
  drainLoop();
  test::settle(window);
  EXPECT_FALSE(state->notificationSettings().notificationSettings().quietHours);
  EXPECT_EQ(shownToastText(), "");

  // Quiet hours on: the status line and the urgent switch.
  switchNamed(view, "Quiet hours")->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return state->notificationSettings().notificationSettings().quietHours; }));
  test::settle(window);
  ASSERT_NE(view.row("Still push urgent ones"), nullptr);
}

TEST_F(SettingsSectionsTest, BehaviourWithoutALogFileDisablesOpenLog) {
  signInDemo();
  ui::SettingsRowsView& view = open(SettingsSection::behaviour);
  auto& open = controlOf<ui::AppTextButton>(*view.row("Diagnostics"));
  // The row stays in the list and only its button is disabled.
  EXPECT_FALSE(open.options().enabled) << "the tests write no log file";
  ASSERT_NE(view.row("Keep the screen awake"), nullptr);
  shoot("settings_behaviour");
}

TEST_F(SettingsSectionsTest, LegalOpensItsPagesAndTheMakersSiteAndOffersAutomaticUpdatesOnlyWhenSelfUpdating) {
  signInDemo();
  // Records the addresses that are opened, so it has to exist before the first link is tapped.
  RecordingOpener opener;
  ui::SettingsRowsView& view = open(SettingsSection::legal);
  EXPECT_EQ(view.row("Install updates automatically"), nullptr);
  auto& terms = controlOf<ui::AppTextButton>(*view.row("Refund policy"));
  EXPECT_EQ(terms.options().semanticLabel, "Open the refund policy");
  terms.options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return opener.targets.size() == 1; }));
  EXPECT_EQ(opener.targets.back(), "https://zelvo.cloud/refunds");

  // Opening now reports failure, and the address itself is shown in a toast instead, so the user
  // can still read it.
  opener.outcome = {false, {}};
  controlOf<ui::AppTextButton>(*view.row("Created by")).options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "https://quillora.com"; }));

  controlOf<ui::AppTextButton>(*view.row("Version")).options().onTap();
  controlOf<ui::AppTextButton>(*view.row("Updates")).options().onTap();
  // Checked without a wait, so the taps have to run their actions at once.
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(checks, 1);
  ui::Toast::dismiss();
  shoot("settings_legal");

  auto updater = std::make_shared<FakeUpdater>();
  updater->installable = true;
  // An updater that can install is what brings the row in; the same look-up gave null at the start
  // of the test.
  state->releases().setUpdater(updater);
  state->preferences().setDeveloperUnlocked(true);  // any notice rebuilds the rows
  test::settle(window);
  EXPECT_NE(view.row("Install updates automatically"), nullptr);
}

TEST_F(SettingsSectionsTest, AppearanceAndHelpAndStatusShowTheirRows) {
  signInDemo();
  ui::SettingsRowsView& appearance = open(SettingsSection::appearance);
  EXPECT_EQ(appearance.groups().size(), 2u);
  EXPECT_NE(appearance.row("Lowest latency"), nullptr);
  shoot("settings_appearance");
  auto* dialog = ui::SettingsDialog::of(appearance);
  ASSERT_NE(dialog, nullptr);
  // Selecting replaces the body, so the appearance rows are not used after this.
  dialog->select(SettingsSection::status);
  ui::SettingsRowsView* status = nullptr;
  // Searches from the dialog's body as it is on each pass, and keeps the rows it finds for the
  // checks below.
  ASSERT_TRUE(runLoopUntil([&] { return (status = findWidget<ui::SettingsRowsView>(*dialog->body())) != nullptr; }));
  EXPECT_NE(status->row("System status"), nullptr);
  shoot("settings_status");
}

}  // namespace
}  // namespace zelvo::test
