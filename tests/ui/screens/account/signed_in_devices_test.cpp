// The signed-in devices page over the service double in a real window: the sorted list and its rows, signing out
// one device, the others or everywhere, and a refused read with its retry.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "drawn_screenshot.h"
#include "core/api/dto/instant_text.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/screens/account/signed_in_devices_screen.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// GET on this route reads the list and DELETE signs out several devices at once; a single device
// has its own route below it.
constexpr const char* kSessionsPath = "/v1/account/sessions";

// Each test signs in and opens the page, which comes back with its first read finished. Sign-outs
// ask in a confirmation sheet, so they are held in a RunningTask while the test answers, and
// afterwards the rows, the subtitle, the toast and the requests the double received are compared.
class SignedInDevicesTest : public AppWindowFixture {
 protected:
  ~SignedInDevicesTest() override { ui::Toast::dismiss(); }

  // Waits for the first read before it returns, whether that gave a list or an error, so tests can
  // look at the rows at once.
  ui::SignedInDevicesScreen& open() {
    auto page = std::make_unique<ui::SignedInDevicesScreen>();
    ui::SignedInDevicesScreen& made = *page;
    openPage(std::move(page));
    runLoopUntil([&] { return !made.loading(); });
    drainLoop();
    return made;
  }
  // Counts back from the fixture's clock, so ages such as "3 d ago" do not depend on the day the
  // test runs. Hours convert to minutes without loss, so 3 * 24h may be passed too.
  std::string ago(std::chrono::minutes minutes) { return api::formatInstant(time.clock.now() - minutes); }
  // value() throws when the page has no list, which fails the test instead of comparing an empty
  // result.
  std::vector<std::string> shownIds(ui::SignedInDevicesScreen& page) {
    std::vector<std::string> ids;
    for (const auto& session : page.sessionsShown().value()) ids.push_back(session.id());
    return ids;
  }
};

TEST_F(SignedInDevicesTest, TheDoublesSessionsAreListedWithThisComputerFirst) {
  signInDemo();
  auto& page = open();
  ASSERT_TRUE(page.sessionsShown());
  // An ASSERT, because the entries are read by index below.
  ASSERT_EQ(page.sessionsShown()->size(), 3u);
  EXPECT_TRUE(page.sessionsShown()->front().current());
  EXPECT_EQ(shownIds(page)[1], "sess_phone");
  EXPECT_EQ(page.subtitleShown(), "3 devices");
  EXPECT_TRUE(page.showsHeader());
  EXPECT_TRUE(drawsText(page, "Signed-in devices"));
  EXPECT_TRUE(drawsText(page, "3 devices"));
  ASSERT_EQ(page.rowTexts().size(), 3u);
  // This computer: the app's own user agent, seen now.
  EXPECT_TRUE(page.rowTexts()[0].find("Zelvo Cloud app") != std::string::npos) << page.rowTexts()[0];
  EXPECT_TRUE(page.rowTexts()[0].find("Active now · 127.0.0.1") != std::string::npos) << page.rowTexts()[0];
  // Only the start is compared, up to the last separator, because the last part tells when the
  // device was active. The parts are the device, then its client and system, then its activity.
  EXPECT_TRUE(page.rowTexts()[1].starts_with("Pixel 8 Pro | Zelvo Cloud app · Android 14 | ")) << page.rowTexts()[1];
  EXPECT_TRUE(page.rowTexts()[2].starts_with("Web browser | Firefox 133 · Windows 11 | ")) << page.rowTexts()[2];
  EXPECT_TRUE(drawsText(page, "Other devices"));
  // The number beside "Other devices" leaves this computer out: three sessions, two others.
  EXPECT_TRUE(drawsText(page, "2"));
  EXPECT_TRUE(drawsText(page, "To sign this device out, use Log out on the Account page."));
  drawnScreenshot(window, "signed_in_devices");
}

TEST_F(SignedInDevicesTest, RowsAreSortedAndReadAsThePartsTheyHave) {
  signInDemo();
  // The entries are sent out of order and each lacks something different, so both the sorting and
  // every missing part are put to the test.
  const Json list = {
      {{"id", "undated"}, {"device", "Old laptop"}, {"sign_ins", 3}},
      {{"id", "browser"}, {"device", "Chrome"}, {"client", "Chrome 120"}, {"os", "macOS"}, {"last_seen_at", ago(3 * 24h)},
       {"ip", "198.51.100.4"}},
      {{"id", "here"}, {"current", true}, {"device_label", "Zelvo Cloud/1.13.39 (Linux 6.8.0; workstation)"},
       {"ip", "127.0.0.1"}},
      {{"id", "phone"}, {"device_label", "Zelvo Cloud/2.4.1 (Android 14; Pixel 8)"}, {"last_seen_at", ago(5min)},
       {"sign_ins", 1}},
      {{"id", "bare"}},
      {{"id", "tablet"}, {"device", "Tablet"}, {"created_at", ago(6min)}},
  };
  cloud.script("GET", kSessionsPath, Answer::json({{"sessions", list}}), 1);
  auto& page = open();
  // The current session leads although it has no date. Then the newest comes first: the phone at 5
  // minutes, the tablet at 6 by its creation time, the browser at 3 days. The two without a date
  // come last, in the order they were sent.
  EXPECT_EQ(shownIds(page), (std::vector<std::string>{"here", "phone", "tablet", "browser", "undated", "bare"}));
  EXPECT_EQ(page.subtitleShown(), "6 devices");
  // Without a device name, the name and system are taken from the label: "(Android 14; Pixel 8)"
  // gives "Pixel 8" and "Android 14". Five minutes still reads as active now. The tablet's
  // creation time sorts it but is not shown, and sign-ins are told for 3 but not for 1.
  EXPECT_EQ(page.rowTexts(), (std::vector<std::string>{
                                 "workstation | Zelvo Cloud app · Linux 6.8.0 | Active now · 127.0.0.1",
                                 "Pixel 8 | Zelvo Cloud app · Android 14 | Active now",
                                 "Tablet |  | ",
                                 "Chrome | Chrome 120 · macOS | Last active 3 d ago · 198.51.100.4",
                                 "Old laptop |  | Signed in 3 times",
                                 "Unknown device |  | ",
                             }));
  drawnScreenshot(window, "signed_in_devices_sorted");
}

TEST_F(SignedInDevicesTest, OneDeviceAndThenTheOthersAreSignedOut) {
  signInDemo();
  auto& page = open();
  // A copy, because the page's list changes with the sign-out while this session is used for two
  // attempts and for the names expected in the sheet.
  const api::ApiAccountSession phone = page.sessionsShown()->at(1);

  // A refusal changes nothing.
  cloud.script("DELETE", "/v1/account/sessions/{session}", Answer::error(500, "server_error", "Try again soon."), 1);
  RunningTask refused(page.revoke(phone));
  auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(drawsText(*sheet, "Sign out of Pixel 8 Pro?"));
  sheet->confirm();
  runLoopUntil([&] { return refused.done(); });
  EXPECT_EQ(test::shownToastText(), "Try again soon.");
  // The row may go only once the service has agreed, so after the refusal all three are still
  // there.
  EXPECT_EQ(page.sessionsShown()->size(), 3u);

  // The scripted refusal is used up, so the same request now reaches the double's own handling.
  RunningTask one(page.revoke(phone));
  sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->confirm();
  runLoopUntil([&] { return one.done(); });
  drainLoop();
  EXPECT_EQ(test::shownToastText(), "Pixel 8 Pro signed out");
  EXPECT_EQ(shownIds(page).size(), 2u);
  // Requests are looked up by the route's pattern, while `path` holds what was really sent. The
  // refused attempt is recorded as well, so the last one is taken.
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/account/sessions/{session}").back().path,
            "/v1/account/sessions/sess_phone");
  EXPECT_EQ(page.subtitleShown(), "2 devices");

  // Whatever count the service reports, the other devices go from the page.
  cloud.script("DELETE", kSessionsPath, Answer::json({{"revoked", 0}}), 1);
  // The script answers in place of the double and reports 0 revoked. The toast repeats that
  // number, while the page keeps only the current session.
  RunningTask others(page.revokeOthers());
  sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(drawsText(*sheet, "Sign out other devices?"));
  sheet->confirm();
  runLoopUntil([&] { return others.done(); });
  drainLoop();
  EXPECT_EQ(test::shownToastText(), "0 devices signed out");
  ASSERT_EQ(page.sessionsShown()->size(), 1u);
  EXPECT_TRUE(page.sessionsShown()->front().current());
  EXPECT_EQ(page.subtitleShown(), "Only this device");
  EXPECT_TRUE(drawsText(page, "No other device is signed in."));
  EXPECT_TRUE(drawsText(page, "0"));
  // With nobody left to sign out, the action is no longer offered.
  EXPECT_FALSE(drawsText(page, "Sign out other devices"));
  EXPECT_TRUE(state->signedIn());
  drawnScreenshot(window, "signed_in_devices_only_this_one");

  // A cancelled question sends nothing.
  const std::size_t sent = cloud.requestsTo("DELETE", kSessionsPath).size();
  RunningTask cancelled(page.revokeOthers());
  sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->cancel();
  runLoopUntil([&] { return cancelled.done(); });
  EXPECT_EQ(cloud.requestsTo("DELETE", kSessionsPath).size(), sent);
}

TEST_F(SignedInDevicesTest, WithoutACurrentSessionThisDeviceStillLeadsAndARefusedReadOffersRetry) {
  signInDemo();
  cloud.script("GET", kSessionsPath, Answer::json({{"sessions", {{{"id", "a"}, {"device", "Laptop"}}}}}), 1);
  auto& page = open();
  // The service sent one session and none marked as current, so the page adds a row of its own for
  // this computer in front.
  ASSERT_EQ(page.rowTexts().size(), 2u);
  EXPECT_EQ(page.rowTexts()[0], "This device | Zelvo Cloud app | Active now");
  EXPECT_EQ(page.rowTexts()[1], "Laptop |  | ");
  EXPECT_EQ(page.subtitleShown(), "Only this device");

  cloud.script("GET", kSessionsPath, Answer::error(503, "unavailable", "The service is busy."), 1);
  // Reads again on the same open page, which already has a list, so this shows what a refusal does
  // to rows that were there.
  runTask(page.load());
  drainLoop();
  EXPECT_EQ(page.error(), "The service is busy.");
  EXPECT_TRUE(drawsText(page, "The service is busy."));
  EXPECT_EQ(page.subtitleShown(), "Only this device") << "the header keeps what it said";
  // The error takes the place of the rows, so an old list does not stand beside it.
  EXPECT_TRUE(page.rowTexts().empty());
  drawnScreenshot(window, "signed_in_devices_refused");

  // The same call as a retry: the script is used up, the double answers with its three sessions,
  // and the error has to go.
  runTask(page.load());
  drainLoop();
  EXPECT_FALSE(page.error());
  EXPECT_EQ(page.rowTexts().size(), 3u);
}

TEST_F(SignedInDevicesTest, SigningOutEverywhereEndsAtSignInOrMovesToTheParkedAccount) {
  // Without another account: the root navigator shows the entry, and the toast follows there.
  signInDemo();
  auto& page = open();
  // The page that runs this task is itself removed by the sign-out, so the test checks the
  // navigator afterwards and no longer touches `page`.
  RunningTask everywhere(page.signOutEverywhere());
  auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(drawsText(*sheet, "Sign out everywhere?"));
  sheet->confirm();
  runLoopUntil([&] { return everywhere.done(); });
  drainLoop();
  EXPECT_FALSE(state->signedIn());
  // One request covers this computer and the others together.
  EXPECT_EQ(cloud.requestsTo("DELETE", kSessionsPath).size(), 1u);
  // A depth of one means that the pages opened while signed in are gone, and the cast below makes
  // sure that what remains is not this page.
  EXPECT_EQ(navigator.depth(), 1u);
  EXPECT_EQ(dynamic_cast<ui::SignedInDevicesScreen*>(&navigator.current()->widget()), nullptr);
  EXPECT_EQ(test::shownToastText(), "Signed out everywhere");
  EXPECT_TRUE(homes.empty());
  drawnScreenshot(window, "signed_in_devices_signed_out_everywhere");
  // Clears the first half's toast, since the last check of this test asks that the same words do
  // not appear.
  ui::Toast::dismiss();

  // With a parked account the app state moves on with its own words; the page adds none.
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo Second")));
  signInDemo();
  // The account was parked straight in the vault, so the app state has to read the others again
  // before it can move to one.
  runTask(state->account().reloadOthers());
  auto& again = open();
  RunningTask moved(again.signOutEverywhere());
  sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->confirm();
  runLoopUntil([&] { return moved.done(); });
  drainLoop();
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountEmail(), "bo@x.test");
  // Exactly one home was opened, for the parked account; without one the list stayed empty above.
  ASSERT_EQ(homes.size(), 1u);
  EXPECT_NE(test::shownToastText(), "Signed out everywhere");
}

TEST_F(SignedInDevicesTest, ARefusedFirstStepLeavesThisComputerSignedIn) {
  signInDemo();
  auto& page = open();
  // Refuses the request to the service, which comes before anything is given up on this computer.
  cloud.script("DELETE", kSessionsPath, Answer::error(500, "server_error", "Not now."), 1);
  RunningTask everywhere(page.signOutEverywhere());
  auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->confirm();
  runLoopUntil([&] { return everywhere.done(); });
  // No local sign-out may follow the refusal; otherwise the user would be out here while the other
  // devices stay signed in. The list stays as it was, and the service's message is shown.
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(test::shownToastText(), "Not now.");
  EXPECT_EQ(page.sessionsShown()->size(), 3u);
}

}  // namespace
}  // namespace zelvo::test
