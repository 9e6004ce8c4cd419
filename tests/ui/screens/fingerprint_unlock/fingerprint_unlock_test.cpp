// Fingerprint unlock over the service double in a real window: the settings section per state and sharing, the
// unlock page's switch and enrolment (from a page and inside a viewer), and the activity a page at a time.
#include "ui/screens/fingerprint_unlock/fingerprint_unlock_screen.h"

#include <gtest/gtest.h>

#include "../account/drawn_screenshot.h"
#include "../auth/auth_ui_support.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "../device_settings/phone_tool_window.h"
#include "ui/screens/device_settings/device_settings_screen.h"
#include "ui/screens/device_settings/phone_tool_pages.h"
#include "ui/screens/fingerprint_unlock/fingerprint_activity_screen.h"
#include "ui/screens/fingerprint_unlock/fingerprint_settings_section.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/side_panel.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using Json = nlohmann::json;
using ui::FingerprintActivityScreen;
using ui::FingerprintSettingsSection;
using ui::FingerprintUnlockScreen;

// The same sentence is expected from a page and from inside a viewer; only whether the phone is
// opened differs.
constexpr const char* kEnrolSaid = "Settings is open on your phone. Enter its PIN there, then confirm.";
// Read with GET and switched with PUT, so a scripted answer has to name the method it is for.
constexpr const char* kBiometricPath = "/v1/devices/{phone}/biometric";

// Takes null as not shown, so the result of a search can be passed straight in. Being mapped asks
// for more than being in the widget tree.
bool fingerprintShown(Gtk::Widget* widget) { return widget && widget->get_mapped(); }

// Scrolls the page holding `widget` to its end, where a long list's last row is.
void scrollPageToEnd(Gtk::Widget& widget) {
  // Starts at the parent and stops at the nearest scroller, so an outer one is left where it is.
  // Without a scroller nothing happens.
  for (Gtk::Widget* at = widget.get_parent(); at; at = at->get_parent()) {
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(at)) {
      auto adjustment = scroller->get_vadjustment();
      // The highest value an adjustment can take is its upper end less one page: content of 1500
      // in a view of 600 ends at 900.
      adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
      return;
    }
  }
}

// Records the phones the pages ask to open, in place of the viewer.
struct OpenedPhones {
  // Loads the real phone tool pages, so rows that lead to them work in the tests, and adds an
  // openPhone that only notes the id.
  OpenedPhones() {
    ui::Pages::clear();
    ui::definePhoneToolPages();
    ui::Pages::define(ui::ActionKey::openPhone, [this](const ui::PageArgs& args) { ids.push_back(args.phoneId); });
  }
  // The openPhone handler holds a pointer to this object, so the table must be emptied before the
  // object goes.
  ~OpenedPhones() { ui::Pages::clear(); }
  std::vector<std::string> ids;
};

// Opens pages on top of a base page and waits for them by type. The recorder is a member, so the
// page table is set up before each test body and emptied after it.
class FingerprintUnlockTest : public PhoneToolWindow {
 protected:
  // Waits for a page of this type that is mapped, whose navigator page reports itself shown, and
  // that passes the caller's check. The search is repeated on each pass because the page may not
  // exist yet at the first. Settling afterwards gives widgets their final places, which the clicks
  // rely on.
  template <class Screen>
  Screen& shownPage(std::function<bool(Screen&)> ready) {
    Screen* screen = nullptr;
    runLoopUntil([&] {
      screen = findWidget<Screen>(window);
      return screen && screen->get_mapped() && navigator.current()->isShown() && ready(*screen);
    });
    test::settle(window);
    return *screen;
  }
  // Waits for the end of loading, not for success: after a failed read it still returns the page,
  // with an empty state().
  FingerprintUnlockScreen& openUnlock(const std::string& id) {
    ui::pushScreen(*page, std::make_unique<FingerprintUnlockScreen>(id));
    return shownPage<FingerprintUnlockScreen>([](FingerprintUnlockScreen& s) { return !s.loading(); });
  }
  FingerprintActivityScreen& openActivity(const std::string& id) {
    ui::pushScreen(*page, std::make_unique<FingerprintActivityScreen>(id));
    return shownPage<FingerprintActivityScreen>([](FingerprintActivityScreen& s) { return !s.loading(); });
  }
  // Gives null if no sheet comes up, so a test can check for it.
  ui::ConfirmationSheet* shownSheet() {
    ui::ConfirmationSheet* sheet = nullptr;
    runLoopUntil([&] {
      sheet = findWidget<ui::ConfirmationSheet>(window);
      return sheet && sheet->get_mapped();
    });
    drainLoop();
    return sheet;
  }
  // Counts only PUT requests, so the reads of the state that the page makes on the same path do
  // not disturb the numbers.
  std::vector<fakecloud::Request> switches() { return cloud.requestsTo("PUT", kBiometricPath); }

  OpenedPhones opened;
};

TEST_F(FingerprintUnlockTest, TheSettingsSectionFollowsTheStateAndWhoMayConfirm) {
  (void)ui::showDeviceSettings(*page, "ph_work");
  // The section has no row until it has read the state, so the row is part of being ready.
  auto& settings = shownPage<ui::DeviceSettingsScreen>([](ui::DeviceSettingsScreen& s) {
    return s.fingerprintSection() && s.fingerprintSection()->row();
  });
  FingerprintSettingsSection& section = *settings.fingerprintSection();
  EXPECT_TRUE(fingerprintShown(findAccessible(section, "Fingerprint unlock, Off")));

  // Its page switched on meanwhile: back from it, the section reads the state again.
  clickMiddleOf(window, *section.row());
  auto& unlock = shownPage<FingerprintUnlockScreen>([](FingerprintUnlockScreen& s) { return !s.loading(); });
  // Changed through the store and not with the page's own switch, so the section can only learn of
  // it by reading again.
  ASSERT_TRUE(runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true)));
  ui::Navigator::of(unlock)->pop();
  // On but with no fingerprint enrolled reads "Not set up". Nothing calls load() here: coming back
  // from the page has to cause it.
  ASSERT_TRUE(runLoopUntil([&] { return fingerprintShown(findAccessible(section, "Fingerprint unlock, Not set up")); }));
  runTask(state->viewerSupport().enrollFingerprint("ph_work"));
  // Called by hand this time, since no page was left that would make the section read again.
  runTask(section.load());
  EXPECT_TRUE(fingerprintShown(findAccessible(section, "Fingerprint unlock, On")));

  // Not available: no section at all.
  cloud.script("GET", kBiometricPath, Answer::empty(404), 1);
  runTask(section.load());
  EXPECT_EQ(section.shownRow(), devices::FingerprintSectionRow::none);
  // Looks through the whole settings page, so a heading left behind without its row would be found
  // too.
  EXPECT_FALSE(drawsText(settings, "Fingerprint"));
  ui::Toast::dismiss();
  ui::SidePanel::close(settings);
  // Pages are looked up by type, so the first settings page has to be gone before the next is
  // opened, or the search could return the old one.
  runLoopUntil([&] { return findWidget<ui::DeviceSettingsScreen>(window) == nullptr; });

  // A shared phone whose owner lets this user confirm, and where the service says so: the user's confirmations.
  changePhone("ph_games_2", [](Json& json) {
    json["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@x.test"}, {"allow_biometric", true}};
  });
  (void)ui::showDeviceSettings(*page, "ph_games_2");
  auto& shared = shownPage<ui::DeviceSettingsScreen>([](ui::DeviceSettingsScreen& s) {
    return s.fingerprintSection() && s.fingerprintSection()->row();
  });
  Gtk::Widget* mine =
      findAccessible(shared, "Your fingerprint confirmations, The phone's owner sees each one too");
  ASSERT_TRUE(fingerprintShown(mine));
  clickMiddleOf(window, *mine);
  // On a phone shared with the user this row leads to the list of confirmations, not to the page
  // with the switch.
  EXPECT_TRUE(runLoopUntil([&] { return fingerprintShown(findWidget<FingerprintActivityScreen>(window)); }));
}

TEST_F(FingerprintUnlockTest, SwitchingOnAsksFirstAndOffGoesAtOnce) {
  FingerprintUnlockScreen& screen = openUnlock("ph_work");
  ASSERT_TRUE(screen.state() && screen.state()->available());
  ASSERT_NE(screen.unlockSwitch(), nullptr);
  EXPECT_FALSE(screen.unlockSwitch()->value());
  // The row for enrolling is missing while the unlock is off and appears once it is on.
  EXPECT_EQ(screen.enrolRow(), nullptr);
  EXPECT_TRUE(drawsText(screen, "Work phone · " + state->phones().device("ph_work").code));

  // "Not now" sends nothing and the switch stays off.
  clickMiddleOf(window, *screen.unlockSwitch());
  ui::ConfirmationSheet* sheet = shownSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(drawsText(*sheet, "Turn on fingerprint unlock?"));
  test::settle(window);
  drawnScreenshot(window, "fingerprint_unlock_question");
  sheet->cancel();
  runLoopUntil([&] { return findWidget<ui::ConfirmationSheet>(window) == nullptr; });
  drainLoop();
  // The loop was drained after the sheet went, so a request started by closing it would be counted
  // here.
  EXPECT_TRUE(switches().empty());
  EXPECT_FALSE(screen.unlockSwitch()->value());
  EXPECT_FALSE(screen.switching());

  // Confirmed: on, and the page shows what the service says now.
  clickMiddleOf(window, *screen.unlockSwitch());
  shownSheet()->confirm();
  // Both are needed: the end of switching() says the page has finished, and the value says that it
  // finished as on.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.switching() && screen.unlockSwitch()->value(); }));
  ASSERT_EQ(switches().size(), 1U);
  EXPECT_EQ(switches().back().json(), Json({{"enabled", true}}));
  ASSERT_NE(screen.enrolRow(), nullptr);
  EXPECT_TRUE(drawsText(screen, "Set up the fingerprint"));
  shots("fingerprint_unlock_page");

  // Off asks nothing.
  clickMiddleOf(window, *screen.unlockSwitch());
  // The count matters because switching() is also false before the click has taken effect; alone
  // it could end the wait too early.
  ASSERT_TRUE(runLoopUntil([&] { return switches().size() == 2U && !screen.switching(); }));
  EXPECT_EQ(findWidget<ui::ConfirmationSheet>(window), nullptr);
  EXPECT_EQ(switches().back().json(), Json({{"enabled", false}}));
  EXPECT_FALSE(screen.unlockSwitch()->value());

  // A refusal is said, and the switch shows the service's state.
  cloud.script("PUT", kBiometricPath, Answer::error(423, "biometric_locked", "Locked."), 1);
  // Called directly with the unlock already off, so no question comes first and the switch must
  // read off after the refusal as before.
  runTask(screen.setEnabled(false));
  // The page has its own sentence for this code and does not show the "Locked." that the service
  // sent.
  EXPECT_EQ(shownToastText(), "Too many confirmations failed. Try again in 15 minutes.");
  EXPECT_FALSE(screen.unlockSwitch()->value());
  EXPECT_FALSE(screen.switching());
}

TEST_F(FingerprintUnlockTest, EnrollingFromAPageOpensThePhoneAndRefusalsAreSaid) {
  // Switched on before the page opens, because the row for enrolling is there only while the
  // unlock is on.
  ASSERT_TRUE(runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true)));
  FingerprintUnlockScreen& screen = openUnlock("ph_work");
  ASSERT_NE(screen.enrolRow(), nullptr);
  clickMiddleOf(window, *screen.enrolRow());
  // The request is waited for first, since enrolling() is false before the click as well as after
  // the work is done.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("POST", "/v1/devices/{phone}/biometric/enroll").size() == 1; }));
  ASSERT_TRUE(runLoopUntil([&] { return !screen.enrolling(); }));
  EXPECT_EQ(shownToastText(), kEnrolSaid);
  EXPECT_EQ(opened.ids, std::vector<std::string>{"ph_work"});

  struct Case {
    const char* what;
    Answer refusal;
    std::string said;
  };
  // The first two codes have sentences of the app's own. The last has none, so the service's
  // message is shown as it came.
  const Case cases[] = {
      {"no passkey", Answer::error(403, "passkey_required", "Passkey needed."),
       "Confirming needs a passkey, and the Linux app can't add or use one. Confirm from your phone or the web app"},
      {"no screen lock", Answer::error(409, "no_screen_lock", "No lock."),
       "Set a PIN, pattern or password on your phone first. Android needs one before it adds a fingerprint."},
      {"anything else", Answer::error(500, "internal", "Something broke."), "Something broke."},
  };
  // Each refusal is scripted for one request and the toast is not dismissed in between, so every
  // sentence has to replace the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.script("POST", "/v1/devices/{phone}/biometric/enroll", c.refusal, 1);
    runTask(screen.enroll());
    EXPECT_EQ(shownToastText(), c.said);
    EXPECT_FALSE(screen.enrolling());
  }
  // The one id is from the successful enrolment at the start of this test.
  EXPECT_EQ(opened.ids.size(), 1U) << "a refusal opens nothing";

  // A page that cannot read the state says why and that the feature is not there.
  cloud.script("GET", kBiometricPath, Answer::error(500, "internal", "Try later."), 1);
  FingerprintUnlockScreen& failed = openUnlock("ph_work");
  // Loading ended without a state, and the page has to tell this apart from an unlock that is
  // merely off.
  EXPECT_FALSE(failed.state());
  EXPECT_EQ(shownToastText(), "Try later.");
  EXPECT_TRUE(drawsText(failed, "Fingerprint unlock is not available for this phone right now."));
}

TEST_F(FingerprintUnlockTest, ActivityComesAPageAtATimeUntilTheOldest) {
  FingerprintActivityScreen& empty = openActivity("ph_work");
  EXPECT_TRUE(drawsText(empty, "No confirmations yet."));
  ui::Navigator::of(empty)->pop();
  // The next page has the same type, so this one must be gone before it is looked up.
  runLoopUntil([&] { return findWidget<FingerprintActivityScreen>(window) == nullptr; });

  FingerprintActivityScreen& screen = openActivity("ph_games_2");
  // One page holds 20 entries. The log of this phone has 25, so one more request brings the last
  // 5.
  ASSERT_EQ(screen.entries().size(), 20U);
  EXPECT_TRUE(screen.offersOlder());
  EXPECT_TRUE(drawsText(screen, "Fingerprint activity"));
  EXPECT_TRUE(drawsText(screen, "Kept 90 days"));
  // The newest: the user's own unlock; the next one somebody else's confirmation for an app.
  bool ownUnlock = false, appAsked = false;
  // Each text ends in something that varies, so only its beginning is compared: rfind() from
  // position 0 can match nowhere else. The flags gather over all labels, whatever their order.
  for (Gtk::Label* label : drawnLabels(screen)) {
    ownUnlock |= label->get_text().rfind("Unlocked · Laptop · desktop · ", 0) == 0;
    appAsked |= label->get_text().rfind("Confirmed · an app asked · web · ", 0) == 0;
  }
  EXPECT_TRUE(ownUnlock);
  EXPECT_TRUE(appAsked);
  EXPECT_TRUE(drawsText(screen, "Ana Lopez"));
  shots("fingerprint_activity_page");

  Gtk::Widget* older = findAccessible(screen, "Show older");
  ASSERT_TRUE(fingerprintShown(older));
  // The button comes after 20 entries, and a click at its middle needs it inside the window.
  scrollPageToEnd(*older);
  test::settle(window);
  clickMiddleOf(window, *older);
  // Waits for the count as well, because loading() is also false before the click is handled.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.loading() && screen.entries().size() == 25U; }));
  // The second request asks for what comes before bl_20, so the older entries are added without
  // repeating those already listed.
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}/biometric/log").back().queryValue("before"), "bl_20");
  EXPECT_FALSE(screen.offersOlder());
  test::settle(window);
  EXPECT_EQ(findAccessible(screen, "Show older"), nullptr);

  // A failure replaces the list with its sentence.
  cloud.script("GET", "/v1/devices/{phone}/biometric/log", Answer::error(403, "biometric_not_allowed", "No."), 1);
  runTask(screen.load());
  EXPECT_EQ(screen.error(), "You can't confirm fingerprints on this phone.");
  test::settle(window);
  EXPECT_TRUE(drawsText(screen, "You can't confirm fingerprints on this phone."));
  // This name was drawn above, so its absence shows that the old entries went and the sentence did
  // not just join them.
  EXPECT_FALSE(drawsText(screen, "Ana Lopez"));
}

// Inside a viewer the user already sees the phone: enrolling opens nothing.
class FingerprintUnlockInViewer : public ViewerWindowFixture {
 protected:
  // Stands in for opening a phone here too, so an attempt would be recorded and the empty list at
  // the end means that none was made.
  OpenedPhones opened;
};

TEST_F(FingerprintUnlockInViewer, EnrollingInsideTheViewerOpensNothing) {
  signInDemo();
  ASSERT_TRUE(runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true)));
  ui::ViewerScreen& viewer = openViewer();
  viewer._openSide(ui::ViewerSide::settings);
  ui::DeviceSettingsScreen* settings = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    // Searches under the viewer and not the whole window, so the settings have to be in the viewer
    // itself.
    settings = findWidget<ui::DeviceSettingsScreen>(viewer);
    return settings && settings->get_mapped() && settings->fingerprintSection() &&
           settings->fingerprintSection()->row();
  }));
  EXPECT_NE(settings->closeButton(), nullptr) << "the viewer's side closes";
  test::settle(window);
  screenshot("viewer_phone_settings");
  clickMiddleOf(window, *settings->fingerprintSection()->row());
  FingerprintUnlockScreen* unlock = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    // Again searched under the viewer: the unlock page has to open inside it, as that is what
    // separates this case from enrolling on a page.
    unlock = findWidget<FingerprintUnlockScreen>(viewer);
    return unlock && unlock->get_mapped() && !unlock->loading();
  }));
  runTask(unlock->enroll());
  EXPECT_EQ(shownToastText(), kEnrolSaid);
  // The toast is the same as on a page, where the same step recorded one opened phone.
  EXPECT_TRUE(opened.ids.empty());
}

}  // namespace
}  // namespace zelvo::test
