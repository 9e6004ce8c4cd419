// A phone's sharing page in a real window over the local double: the list, each share's options and their toasts,
// fingerprint rights with re-authentication, a service without sharing, an expired phone and a phone that leaves.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/devices/sharing_page.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/account/reauth_sheet.h"
#include "ui/theme/palette_runtime.h"
#include "ui/screens/sharing/share_lengths.h"
#include "ui/screens/sharing/sharing_screen.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using devices::ShareAction;
using fakecloud::Answer;
using nlohmann::json;

constexpr const char* kListPath = "/v1/devices/{phone}/shares";
constexpr const char* kSharePath = "/v1/devices/{phone}/shares/{share}";

Answer refusal(int status, const char* code, const char* message) {
  return Answer::json({{"error", {{"code", code}, {"message", message}, {"retryable", false}}}}, status);
}

// Fixture with two people on one double: the app is signed in as the demo account that owns the
// phones, and sam is a separate API client for the second account, used to accept shares and take
// over a phone. Tests set up shares first, then open the page, then drive its actions through
// act() and waitDone().
class SharingScreenTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  SharingScreenTest() {
    signInDemo();
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    sam = std::make_unique<api::CloudPhoneApi>(std::move(options));
    // Tokens are issued by the double directly and adopted by the client, so no sign-in call is
    // needed.
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kSecondAccountId));
    runTask(sam->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
    // A plain page goes beneath the one under test. The last test needs it as the place the
    // sharing page goes back to.
    navigator.push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("first")));
  }
  ~SharingScreenTest() override { ui::Toast::dismiss(); }

  ui::SharingScreen& open(const std::string& phoneId, bool waitForFingerprint = false) {
    auto made = std::make_unique<ui::SharingScreen>(phoneId);
    ui::SharingScreen& page = *made;
    openPage(std::move(made));
    runLoopUntil([&] { return !page.loading(); }, 5s);
    // The fingerprint setting can arrive after the list has finished loading, so a test that needs
    // it must wait for it separately.
    if (waitForFingerprint) runLoopUntil([&] { return page.fingerprint().has_value(); }, 5s);
    drainLoop();
    return page;
  }
  // A share of the phone to Sam that Sam accepted, and one pending to someone without an account.
  void shareWorkPhone() {
    const models::DeviceShare toSam = runTask(state->sharing().shareDevice("ph_work", "sam@zelvo.test", {}, 7));
    runTask(sam->acceptShare(toSam.id));
    activeId = toSam.id;
    pendingId = runTask(state->sharing().shareDevice("ph_work", "friend@zelvo.test", {}, {})).id;
  }
  void act(ui::SharingScreen& page, const std::string& shareId, ShareAction action) {
    done = false;
    // The lambda captures nothing and takes what it needs as parameters, which are stored in the
    // coroutine. Captures would be gone with the temporary lambda at the end of this statement,
    // while the action is still waiting for a sheet. The page and the flag go in by reference and
    // must outlive the action.
    spawn("test", "share action", [](ui::SharingScreen& screen, std::string id, ShareAction chosen,
                                     bool& finished) -> Task<void> {
      co_await screen.act(std::move(id), chosen);
      finished = true;
    }(page, shareId, action, done));
  }
  void waitDone() {
    // A failed assertion leaves only this helper, so the checks after it in the test still run.
    ASSERT_TRUE(runLoopUntil([&] { return done; }, 5s));
    drainLoop();
  }
  // The pointer leads into the page's own list, so copy the share before an action that may change
  // that list. Null means the page does not show the share.
  const models::DeviceShare* shown(ui::SharingScreen& page, const std::string& id) {
    for (const models::DeviceShare& share : page.shares())
      if (share.id == id) return &share;
    return nullptr;
  }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }

  std::unique_ptr<api::CloudPhoneApi> sam;
  std::string activeId;
  std::string pendingId;
  bool done = false;
};

TEST_F(SharingScreenTest, ListsPendingAndActiveSharesInOrderWithTheirCount) {
  auto share = [](const char* id, const char* status, std::optional<const char*> created) {
    json made{{"id", id}, {"email", std::string(id) + "@zelvo.test"}, {"status", status}};
    // A share without a date gets no created_at member at all, rather than a null one.
    if (created) made["created_at"] = *created;
    return made;
  };
  // Given without a count, this answer also serves the reload in the light palette; it stays until
  // clearScripts().
  cloud.script("GET", kListPath,
               Answer::json({{"shares",
                              {share("invited-new", "pending", "2026-05-02T10:00:00Z"),
                               share("gone", "revoked", "2026-05-03T10:00:00Z"),
                               share("active-old", "active", "2026-01-01T10:00:00Z"),
                               share("no-date", "pending", std::nullopt), share("left", "left", "2026-05-01T10:00:00Z"),
                               share("invited-old", "pending", "2026-02-01T10:00:00Z"),
                               share("declined", "declined", "2026-05-01T10:00:00Z"),
                               share("ran-out", "expired", "2026-05-01T10:00:00Z")}}}));
  ui::SharingScreen& page = open("ph_work");
  std::vector<std::string> ids;
  for (const models::DeviceShare& listed : page.shares()) ids.push_back(listed.id);
  // Eight shares come in and four stay: revoked, left, declined and expired ones are dropped. The
  // active share leads although its date is the oldest. Pending ones follow from newest to oldest,
  // and the one without a date comes last.
  EXPECT_EQ(ids, (std::vector<std::string>{"active-old", "invited-new", "invited-old", "no-date"}));
  EXPECT_EQ(page.peopleCount(), "4");
  EXPECT_TRUE(page.showsInviteButton());
  EXPECT_TRUE(page.canInvite());
  EXPECT_FALSE(page.showsTransferCard());
  EXPECT_TRUE(drawsText(page, "Sharing"));
  EXPECT_TRUE(drawsText(page, "Work phone"));
  EXPECT_TRUE(drawsText(page, "Has access · No end date"));
  ::zelvo::test::settle(window);
  screenshot("sharing_page_list_dark");
  // Drawn again in the light palette.
  ui::applyPalette(theme::AppPalette::light());
  // The page is loaded again so that its rows are built under the new palette.
  runTask(page.load());
  ::zelvo::test::settle(window);
  screenshot("sharing_page_list_light");
  // The palette is shared by the whole process, so it is set back for the tests that follow.
  ui::applyPalette(theme::AppPalette::dark());

  // A refused read says why and tries again.
  cloud.script("GET", kListPath, refusal(500, "server_error", "Try again later."), 1);
  runTask(page.load());
  EXPECT_EQ(page.error(), "Try again later.");
  // The count survives a refused read, so an error does not pass for an empty list.
  EXPECT_FALSE(page.peopleCount() == std::nullopt);
  // With the scripts gone the double answers from its own data. No share was made in this test,
  // hence 0.
  cloud.clearScripts();
  runTask(page.load());
  EXPECT_FALSE(page.error());
  EXPECT_EQ(page.peopleCount(), "0");
  EXPECT_TRUE(drawsText(page, std::string(devices::kSharingEmpty)));
}

TEST_F(SharingScreenTest, EachOptionChangesTheRowInPlaceOrSaysWhyNot) {
  shareWorkPhone();
  ui::SharingScreen& page = open("ph_work");
  ASSERT_EQ(page.shares().size(), 2u);
  EXPECT_EQ(page.shares()[0].id, activeId) << "the active share first";

  // The options sheet of the pending share.
  page.options(pendingId);
  auto* sheet = waitForSheet<ui::ShareOptionsSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // The expected options come from the same rule the page uses, applied to the share as it is
  // shown.
  EXPECT_EQ(sheet->options(), devices::shareOptions(*shown(page, pendingId), false));
  ::zelvo::test::settle(window);
  screenshot("sharing_options");
  // Changing how long: a preset in days goes as days.
  sheet->choose(ShareAction::duration);
  auto* lengths = waitForSheet<ui::ShareDurationSheet>(navigator);
  ASSERT_NE(lengths, nullptr);
  lengths->choose(6);  // "1 month"
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Shared for 1 month from now"; }, 5s));
  // The list of PATCH requests is read once the toast is up, which proves that the answer has
  // come. One month is sent as 30 days.
  const auto patched = cloud.requestsTo("PATCH", kSharePath);
  ASSERT_EQ(patched.size(), 1u);
  EXPECT_EQ(patched[0].json()["expires_in_days"], 30);

  struct Row {
    const char* name;
    ShareAction action;
    // Left empty, the double's own routing answers. The link row scripts nothing, so its method
    // and path are not used.
    std::optional<Answer> answer;  // scripted on `path`, once
    const char* method;
    std::string path;
    std::string toast;
  };
  const std::string resendPath = std::string(kSharePath) + "/resend";
  const Row rows[] = {
      {"resent", ShareAction::resend, std::nullopt, "POST", resendPath, "Invite sent again to friend@zelvo.test"},
      {"resent too soon", ShareAction::resend, refusal(429, "code_recently_sent", "Slow down."), "POST", resendPath,
       "An invite went out a moment ago. Try again in a minute"},
      {"link without one", ShareAction::link, std::nullopt, "", "", "The link is in the invite email"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so a row cannot pass on the toast of the one before it.
    ui::Toast::dismiss();
    if (row.answer) cloud.script(row.method, row.path, *row.answer, 1);
    act(page, pendingId, row.action);
    waitDone();
    EXPECT_EQ(toastText(), row.toast);
  }

  // A refused change of length keeps the row.
  ui::Toast::dismiss();
  cloud.script("PATCH", kSharePath, refusal(500, "server_error", "Try again later."), 1);
  // A copy, not the pointer from shown(): the comparison after the refusal needs the share as it
  // was before the action.
  const models::DeviceShare before = *shown(page, activeId);
  act(page, activeId, ShareAction::duration);
  lengths = waitForSheet<ui::ShareDurationSheet>(navigator);
  ASSERT_NE(lengths, nullptr);
  lengths->choose(2);  // "12 hours"
  waitDone();
  EXPECT_EQ(toastText(), "Try again later.");
  EXPECT_EQ(*shown(page, activeId), before);

  // Removing the pending invite asks in its own words, then the row goes.
  act(page, pendingId, ShareAction::remove);
  // The action is now suspended on this question, and nothing is removed until confirm() is
  // called.
  auto* confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(drawsText(*confirm, "Remove friend@zelvo.test?"));
  EXPECT_TRUE(drawsText(*confirm, "The invite stops working. You can invite them again any time."));
  confirm->confirm();
  waitDone();
  EXPECT_EQ(toastText(), "friend@zelvo.test no longer has access");
  EXPECT_EQ(shown(page, pendingId), nullptr);
  // Two shares less the removed invite leave the active one.
  EXPECT_EQ(page.peopleCount(), "1");
}

TEST_F(SharingScreenTest, FingerprintRightsAskFirstAndProveWhoYouAre) {
  shareWorkPhone();
  // The right to confirm fingerprints needs the phone's own setting to be on, so it is switched on
  // before the page reads it.
  runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true));
  ui::SharingScreen& page = open("ph_work", true);
  ASSERT_TRUE(page.fingerprint());
  EXPECT_TRUE(page.fingerprint()->enabled);
  const std::string biometricPath = std::string(kSharePath) + "/biometric";

  // Allowing asks first; a "no" sends nothing.
  act(page, activeId, ShareAction::fingerprint);
  auto* confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(drawsText(*confirm, "Let them confirm fingerprints?"));
  confirm->cancel();
  waitDone();
  // Cancelling the question ends the action before any request is made.
  EXPECT_TRUE(cloud.requestsTo("PUT", biometricPath).empty());

  // The service wants proof: the sheet dismissed changes nothing, the password typed allows it.
  for (bool dismiss : {true, false}) {
    SCOPED_TRACE(dismiss ? "dismissed" : "proved");
    ui::Toast::dismiss();
    // Refused once. After the password is typed the same request is sent again, and the double's
    // own routing accepts it.
    cloud.script("PUT", biometricPath, refusal(403, "reauth_required", "Prove it."), 1);
    act(page, activeId, ShareAction::fingerprint);
    confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
    ASSERT_NE(confirm, nullptr);
    confirm->confirm();
    auto* reauth = waitForSheet<ui::ReauthSheet>(navigator);
    ASSERT_NE(reauth, nullptr);
    EXPECT_TRUE(reauth->wantsPassword());
    EXPECT_TRUE(drawsText(*reauth, devices::reauthReason(true)));
    if (dismiss) {
      navigator.maybePop();
    } else {
      reauth->password().setText(std::string(fakecloud::kDemoPassword));
      reauth->submit();
    }
    waitDone();
    // The right is off after the dismissed round and on after the proved one.
    EXPECT_EQ(shown(page, activeId)->allowBiometric, !dismiss);
  }
  EXPECT_EQ(toastText(), "They can confirm fingerprints on Work phone now");
  EXPECT_TRUE(drawsText(page, "Has access · No end date · Can confirm fingerprints"));
  const auto puts = cloud.requestsTo("PUT", biometricPath);
  ASSERT_FALSE(puts.empty());
  // The last PUT is the repeat after the password sheet; those before it were refused.
  EXPECT_EQ(puts.back().json()["allowed"], true);
  EXPECT_EQ(puts.back().json()["password"], fakecloud::kDemoPassword);

  // Taking it back asks nothing.
  act(page, activeId, ShareAction::fingerprint);
  waitDone();
  EXPECT_EQ(toastText(), "They can no longer confirm fingerprints on Work phone");
  EXPECT_FALSE(shown(page, activeId)->allowBiometric);

  // An account with neither a password nor an authenticator is told to sign in again; other refusals say why.
  struct Row {
    const char* name;
    bool hasPassword;
    bool authenticator;
    Answer answer;
    std::string toast;
  };
  // The first account has no means to prove itself, so the action ends with a toast instead of a
  // sheet. The second has a password, but its refusal is not about proof and is shown in words.
  const Row rows[] = {
      {"neither", false, false, refusal(403, "reauth_required", "Prove it."),
       std::string(devices::kSignInAgainToAllow)},
      {"not running", true, false, refusal(409, "share_not_accepted", "No."),
       "This share is not running, so they cannot confirm on it."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakecloud::Account* demo = cloud.accounts().find(std::string(fakecloud::kDemoAccountId));
    demo->extra["has_password"] = row.hasPassword;
    demo->extra["twofactor_enabled"] = row.authenticator;
    // The flags were changed on the double; the app chooses between password, code and neither
    // from its loaded account, so it must read that again.
    runTask(state->account().loadAccount());
    cloud.script("PUT", biometricPath, row.answer, 1);
    act(page, activeId, ShareAction::fingerprint);
    confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
    ASSERT_NE(confirm, nullptr);
    confirm->confirm();
    waitDone();
    EXPECT_EQ(toastText(), row.toast);
  }
  // The code is asked of an account with only an authenticator.
  fakecloud::Account* demo = cloud.accounts().find(std::string(fakecloud::kDemoAccountId));
  demo->extra["has_password"] = false;
  demo->extra["twofactor_enabled"] = true;
  runTask(state->account().loadAccount());
  cloud.script("PUT", biometricPath, refusal(403, "reauth_required", "Prove it."), 1);
  act(page, activeId, ShareAction::fingerprint);
  confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  confirm->confirm();
  auto* reauth = waitForSheet<ui::ReauthSheet>(navigator);
  ASSERT_NE(reauth, nullptr);
  // The false stands for an account without a password, which gives the wording that asks for a
  // code.
  EXPECT_TRUE(drawsText(*reauth, devices::reauthReason(false)));
  navigator.maybePop();
  // The action must finish before the test ends, as its coroutine still holds references to the
  // page and the fixture.
  waitDone();
}

TEST_F(SharingScreenTest, AServiceWithoutSharingSaysSoWithoutTheButton) {
  // An empty 404, without an error body, is read as a service that has no sharing, not as a failed
  // load to be tried again.
  cloud.script("GET", kListPath, Answer::empty(404));
  // The fingerprint setting is answered the same way, so the page has to settle with neither of
  // its reads available.
  cloud.script("GET", "/v1/devices/{phone}/biometric", Answer::empty(404));
  ui::SharingScreen& page = open("ph_work");
  EXPECT_TRUE(page.unsupported());
  EXPECT_FALSE(page.showsInviteButton());
  EXPECT_TRUE(drawsText(page, std::string(devices::kSharingUnsupported)));
  EXPECT_TRUE(page.shares().empty());
  ::zelvo::test::settle(window);
  screenshot("sharing_page_unsupported");
}

TEST_F(SharingScreenTest, AnExpiredPhoneKeepsItsSharesRemovable) {
  // Made through the app's state rather than the page, because the page does not let an expired
  // phone be shared.
  const models::DeviceShare kept = runTask(state->sharing().shareDevice("ph_expired", "sam@zelvo.test", {}, 7));
  ui::SharingScreen& page = open("ph_expired");
  EXPECT_TRUE(page.showsInviteButton());
  // The button is still drawn but cannot be used, and the text beside it asks for a renewal.
  // Removing a share stays possible, as the rest of the test shows.
  EXPECT_FALSE(page.canInvite());
  EXPECT_TRUE(drawsText(page, std::string(devices::kRenewToShare)));
  ASSERT_EQ(page.shares().size(), 1u);
  act(page, kept.id, ShareAction::remove);
  auto* confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  confirm->confirm();
  waitDone();
  EXPECT_TRUE(page.shares().empty());
}

TEST_F(SharingScreenTest, ShowsTheWaitingHandOverAndLeavesWithThePhone) {
  runTask(state->sharing().offerTransfer("ph_work", {}, "sam@zelvo.test", ""));
  ui::SharingScreen& page = open("ph_work");
  EXPECT_TRUE(page.showsTransferCard());
  EXPECT_TRUE(drawsText(page, "Offered to sam@zelvo.test"));

  // Sam takes the phone: the page goes back by itself with the phone list's toast.
  const auto offers = runTask(sam->incomingTransfers());
  ASSERT_EQ(offers.size(), 1u);
  runTask(sam->acceptTransfer(offers[0].id()));
  // The phone is noted as handed over before the list is read again. When the reload finds it
  // missing, that note gives the toast about a new owner.
  state->phones().handedOverDevices().insert("ph_work");
  runTask(state->phones().loadDevices());
  // The page leaves by itself, without a pop from the test, so the page reference must not be used
  // from here on.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.current()->isFirst(); }, 5s));
  EXPECT_EQ(toastText(), "That phone now belongs to its new owner");
}

}  // namespace
}  // namespace zelvo::test
