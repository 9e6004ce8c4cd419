// The sign-in page in a real window against the service double: the form's checks and refusals, the demo account
// landing in the shell, a second factor, Google in the browser, and the password reset sheet.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/desktop/google/google_browser_sign_in.h"
#include "core/desktop/google/google_desktop_auth.h"
#include "core/desktop/window_channel.h"
#include "core/util/async/soup.h"
#include "core/util/async/spawn.h"
#include "core/util/gptr.h"
#include "core/util/method_channel.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/google_browser_sheet.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/password_reset_sheet.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using namespace std::chrono_literals;
using ui::LoginScreen;

// One constant serves the request count in logins() and the scripted answers, so a test cannot
// script one route and count another.
constexpr const char* kLoginPath = "/v1/auth/login";

// A browser tab that follows the authorization address to the app's loopback server.
Task<void> loginBrowserVisit(std::string url) {
  // The address is a by-value parameter, so the coroutine frame holds its own copy while the
  // request is under way, even if the caller's string has gone.
  GPtr<SoupSession> session(soup_session_new());
  GPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
  // The fetch may be cut off, for example when an attempt is cancelled and its loopback server
  // goes away. The exception is swallowed because nothing awaits this spawned task; a test judges
  // the visit by what the app does next.
  try {
    co_await soupSendAndRead(session.get(), message.get());
  } catch (const std::exception&) {
  }
  // Drops any connection the session still keeps open, so nothing of the pretend browser stays
  // attached to the loopback server after the visit.
  soup_session_abort(session.get());
}

// A separate coroutine that carries the opener's answer. The opener lambda can then stay an
// ordinary function that returns this task, so no suspended coroutine depends on the lambda's
// captures still being there.
Task<bool> loginOpenerAnswer(bool value) { co_return value; }

// Runs the sign-in page against the service double, with the two outward effects replaced by
// counters: going home adds to wentHome and the window channel's "activate" adds to raised. Tests
// act on the page or its sheets, run the loop until a state is reached, then compare counters,
// account state and the requests the double recorded. The destructor adds a check to each test: no
// secret may have reached the log.
class LoginScreenTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  LoginScreenTest() {
    // The page table is shared by the whole process, so entries left by another test go before
    // this fixture adds its own.
    ui::Pages::clear();
    ui::Pages::define(ui::ActionKey::goHome, [this](const ui::PageArgs&) { ++wentHome; });
    // The handler answers with a null JSON value and only counts. Tests read raised to tell
    // whether the page asked for the window to come forward.
    activate = methodChannels().serveSync(WindowChannel::kChannel, "activate", [this](const nlohmann::json&) {
      ++raised;
      return nlohmann::json();
    });
  }
  // The order matters. A Google attempt still open is cancelled first, then the loop runs for 20
  // ms so its tasks can finish while the window, the double and the counters exist. The page table
  // is cleared next because its handler captures this fixture. The log is searched last, when it
  // also holds whatever the shutdown wrote.
  ~LoginScreenTest() override {
    if (auto attempt = GoogleDesktopAuth::current()) attempt->cancel();
    runLoopFor(20ms);
    ui::Pages::clear();
    EXPECT_FALSE(logs.mentions(std::string(fakecloud::kDemoPassword)));
    EXPECT_FALSE(logs.mentions(std::string(fakecloud::kTwoFactorPassword)));
    // The identity tokens are not fixed strings, so they are collected from the bodies the double
    // received. A body that is no object or has no id_token is passed over.
    for (const auto& sent : cloud.requestsTo("POST", "/v1/auth/google")) {
      const nlohmann::json body = sent.json();
      if (body.is_object() && body.contains("id_token")) {
        EXPECT_FALSE(logs.mentions(body["id_token"].get<std::string>()));
      }
    }
    // The second-factor code is searched for as a bare substring, and the offending line is
    // printed. The seven-character password "1234567" in the table of refusals contains the same
    // digits, so logging that one would fail here too.
    for (const auto& line : logs.lines) EXPECT_EQ(line.find("123456"), std::string::npos) << line;
  }

  // Fills in the test's Google starter only where the caller gave none. The raw pointer is taken
  // before ownership moves to the window, and page then refers to the latest page opened, so a
  // second call redirects the helpers to the new one.
  LoginScreen& open(LoginScreen::Options options = {}) {
    if (!options.startGoogle) options.startGoogle = [this] { return startGoogle(); };
    auto made = std::make_unique<LoginScreen>(std::move(options));
    page = made.get();
    openPage(std::move(made));
    return *page;
  }
  // Needs open() first, since it writes through page. The text is set on the fields directly,
  // without key events.
  void type(const std::string& email, const std::string& password) {
    page->email().setText(email);
    page->password().setText(password);
  }
  // Counts each login request the double received, including those given a scripted or dropped
  // answer. The total grows over a whole test, so callers compare it with an earlier reading.
  std::size_t logins() { return cloud.requestsTo("POST", kLoginPath).size(); }
  // Returns at once if the page is idle, so it belongs after a call that makes the page busy
  // before returning, as signIn() does. The loop's result is ignored here; if the wait runs out,
  // the expectations that follow report it.
  void waitIdle() { runLoopUntil([&] { return !page->busy(); }); }

  // Starts a browser sign-in whose authorization and token endpoints both lie on the double, timed
  // by the fixture's clock. The settings go into the attempt together with the opener, which takes
  // the place of the desktop's browser.
  std::shared_ptr<GoogleBrowserSignIn> startGoogle() {
    GoogleAuthSettings settings;
    settings.clientId = std::string(fakecloud::GoogleProvider::kClientId);
    settings.clientSecret = std::string(fakecloud::GoogleProvider::kClientSecret);
    settings.authorizationEndpoint = cloud.origin() + std::string(fakecloud::GoogleProvider::kAuthorizationPath);
    settings.tokenEndpoint = cloud.origin() + std::string(fakecloud::GoogleProvider::kTokenPath);
    // Each address is recorded before the decision to visit it, so opened counts launches even
    // when nobody follows them. The answer is true in both cases: with browse off the app still
    // believes a browser came up and goes on waiting.
    settings.opener = [this](std::string address) {
      opened.push_back(address);
      if (browse) spawn("test", "browser tab", loginBrowserVisit(address));
      return loginOpenerAnswer(true);
    };
    attempt = GoogleDesktopAuth::start(std::move(settings), time.clock);
    return attempt;
  }

  // Belongs to the fixture itself, so it is still there when the destructor's body searches it.
  LogRecorder logs;
  // Not owned: the window holds the page, and the pointer is good only while that page is open.
  LoginScreen* page = nullptr;
  int wentHome = 0;
  int raised = 0;
  MethodRegistration activate;
  std::vector<std::string> opened;
  // Read each time the opener runs, so a test can switch it between two attempts. False stands for
  // a person who leaves the browser page unfinished.
  bool browse = true;
  // The most recent attempt, shared with the page so that a test can still ask about it after the
  // sheet has closed.
  std::shared_ptr<GoogleBrowserSignIn> attempt;
};

TEST_F(LoginScreenTest, TheDemoAccountSignsInWithTheButtonAndLandsHome) {
  open();
  ::zelvo::test::settle(window);
  screenshot("login_alone");
  EXPECT_TRUE(textsOutsideBundledFaces(*page).empty());
  // Looks at what is drawn, not at the options, because an empty field has to show its own name.
  for (const char* name : {"Email", "Password"}) EXPECT_TRUE(drawsText(*page, name)) << name << " while empty";
  // Two spaces before the address and one after it; the last expectation of this test finds them
  // gone from the request.
  type("  " + std::string(fakecloud::kDemoEmail) + " ", std::string(fakecloud::kDemoPassword));
  auto& button = page->signInButton();
  int x = 0, y = 0;
  // Turns the middle of the button into window coordinates, since the click is delivered to the
  // window. The press therefore goes through GTK's own hit testing and would miss a button that is
  // covered or out of place.
  button.translate_coordinates(window, button.get_allocated_width() / 2, button.get_allocated_height() / 2, x, y);
  clickAt(window, x, y);
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountEmail(), fakecloud::kDemoEmail);
  const auto sent = cloud.requestsTo("POST", kLoginPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json()["email"].get<std::string>(), std::string(fakecloud::kDemoEmail)) << "sent trimmed";
}

// Each row signs in once on the same page and lists the whole outcome: both field errors, the form
// line, the retry label and how many requests went out. Comparing the empty ones too shows that a
// new attempt removes what the row before left behind.
TEST_F(LoginScreenTest, ChecksComeFirstInOrderThenTheServicesRefusals) {
  open();
  struct Case {
    const char* name;
    std::string email, password;
    // Without an answer the double decides by its own accounts, as in the "wrong password" row.
    std::optional<Answer> answer;
    // formError has three meanings: absent expects no form error, a non-empty text must match
    // exactly, and an empty text asks only that some sentence is there.
    std::optional<std::string> emailError, passwordError, formError, retry;
    // Zero means the page's own checks stopped the attempt before anything was sent.
    std::size_t requests;
  };
  const std::string demo(fakecloud::kDemoEmail);
  // In the first row both values are bad, "demo" having no "@" and "short" only five characters,
  // yet one error is expected, which pins the order. "1234567" falls one short of eight, while
  // "whatever-1" has ten and gets through to the service. The dropped answer must stay last,
  // because the retry after the loop uses the state it leaves.
  const Case cases[] = {
      {"no @, short password: the e-mail's error only", "demo", "short", {}, "Enter a valid email address", {}, {}, {}, 0},
      {"seven characters", demo, "1234567", {}, {}, "Password must be at least 8 characters", {}, {}, 0},
      {"wrong password", demo, "wrong-password", {}, {}, "Wrong email or password", {}, {}, 1},
      {"locked", demo, "whatever-1", Answer::error(423, "account_locked", "Locked."), {}, {},
       "Too many attempts. Try again in a few minutes", {}, 1},
      {"another refusal", demo, "whatever-1", Answer::error(400, "odd_refusal", "The service's own words."), {}, {},
       "The service's own words.", {}, 1},
      {"no answer", demo, "whatever-1", Answer::dropped(), {}, {}, std::string(), "Try again", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read anew for each row, as the double keeps the requests of the earlier ones.
    const std::size_t before = logins();
    // Scripted for a single request, so the answer is used up in its own row and cannot reach the
    // next.
    if (c.answer) cloud.script("POST", kLoginPath, *c.answer, 1);
    type(c.email, c.password);
    page->signIn();
    waitIdle();
    runLoopUntil([&] { return logins() == before + c.requests; });
    EXPECT_EQ(page->emailError(), c.emailError);
    EXPECT_EQ(page->passwordError(), c.passwordError);
    if (c.formError && c.formError->empty()) EXPECT_TRUE(page->formError());  // the transport's sentence
    else EXPECT_EQ(page->formError(), c.formError);
    EXPECT_EQ(page->retryLabel(), c.retry);
    EXPECT_EQ(wentHome, 0);
  }
  // "Try again" after "network" signs in again.
  type(demo, std::string(fakecloud::kDemoPassword));
  // The retry sends what the fields hold now. The row before left "whatever-1" there, so without
  // the demo password typed above it would not get home.
  page->retry();
  runLoopUntil([&] { return wentHome == 1; });
}

TEST_F(LoginScreenTest, WrongPasswordOffersAResetUntilTypingAndADoublePressSendsOnce) {
  open();
  type(std::string(fakecloud::kDemoEmail), "wrong-password");
  page->signIn();
  waitIdle();
  ASSERT_NE(page->passwordField().errorLine(), nullptr);
  EXPECT_EQ(page->passwordField().options().errorActionLabel, "Reset password");
  // Goes through the GTK entry so that its change signal reaches the page.
  page->passwordField().entry()->set_text("wrong-password2");  // as typing does
  EXPECT_FALSE(page->passwordError());
  // The page drops its error at once, but the field's options follow only after the loop has run,
  // hence the drain between the two checks.
  drainLoop();
  EXPECT_FALSE(page->passwordField().options().error);

  const std::size_t before = logins();
  type(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword));
  page->signIn();
  // Busy is set before signIn() returns. That is what lets the second press and the Google press
  // below be ignored with no turn of the loop in between.
  EXPECT_TRUE(page->busy());
  EXPECT_FALSE(page->signInButton().isEnabled());
  page->signIn();
  page->googleSignIn();  // nothing either while busy
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_EQ(logins(), before + 1);
  // An empty list shows that the Google press started no browser, not merely that it failed to
  // finish.
  EXPECT_TRUE(opened.empty());
}

TEST_F(LoginScreenTest, ASecondFactorAccountPassesItsCodeAndReachesHome) {
  open();
  type(std::string(fakecloud::kTwoFactorEmail), std::string(fakecloud::kTwoFactorPassword));
  page->signIn();
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // The password step is over once the challenge arrives, so the page is already idle while the
  // sheet waits for the code.
  EXPECT_FALSE(page->busy()) << "idle under the sheet";
  ASSERT_NE(sheet->resendButton(), nullptr) << "e-mail is among the methods";
  sheet->resend();
  runLoopUntil([&] { return cloud.requestsTo("POST", "/v1/auth/2fa/send-code").size() == 1; });
  // No submit follows: a full six-digit code sends itself. After the refusal the same sheet takes
  // the next code in the same way.
  sheet->code().setText("000000");
  runLoopUntil([&] { return sheet->error().has_value(); });
  EXPECT_EQ(sheet->error(), "That code isn't right. Try again");
  sheet->code().setText("123456");
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountEmail(), fakecloud::kTwoFactorEmail);
}

TEST_F(LoginScreenTest, AnAuthenticatorOnlyChallengeHasNoResendAndClosingLeavesThePageIdle) {
  open();
  // Names "totp" as the only method, and with no e-mail among them the sheet has no resend button.
  // The script covers one login, so a later one is answered by the double itself.
  cloud.script("POST", kLoginPath,
               Answer::json({{"requires_2fa", true}, {"challenge", "ch_gone"}, {"methods", {"totp"}}}), 1);
  type(std::string(fakecloud::kTwoFactorEmail), std::string(fakecloud::kTwoFactorPassword));
  page->signIn();
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->resendButton(), nullptr);
  navigator.maybePop();
  runLoopUntil([&] { return navigator.depth() == 1; });
  // The checks below are about things that must not happen, so a late effect of closing the sheet
  // gets time to show.
  runLoopFor(20ms);
  EXPECT_FALSE(page->busy());
  EXPECT_FALSE(page->formError());
  EXPECT_EQ(wentHome, 0);

  // The double does not know that challenge: "invalid_challenge" ends the attempt, and "Sign in again" runs the
  // password sign-in, which now needs the code of a real challenge.
  cloud.script("POST", kLoginPath,
               Answer::json({{"requires_2fa", true}, {"challenge", "ch_gone"}, {"methods", {"totp"}}}), 1);
  page->signIn();
  sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  sheet->code().setText("123456");
  runLoopUntil([&] { return page->formError().has_value(); });
  EXPECT_EQ(page->formError(), "That took too long. Sign in again");
  EXPECT_EQ(page->retryLabel(), "Sign in again");
  // Waits for the old sheet to go first; otherwise the search after the retry could find that one
  // in place of the new.
  runLoopUntil([&] { return navigator.depth() == 1; });
  page->retry();
  sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->code().setText("123456");
  runLoopUntil([&] { return wentHome == 1; });
}

TEST_F(LoginScreenTest, APendingSecondFactorIsResumedWhenThePageOpens) {
  // A challenge the double issued, as a stored prompt would carry it.
  auto challenge = runTask(state->signIn(std::string(fakecloud::kTwoFactorEmail),
                                         std::string(fakecloud::kTwoFactorPassword)));
  ASSERT_TRUE(challenge);
  // Issued at the fixture clock's present moment, so the prompt has no age when the page opens.
  // The challenge and its methods come from a sign-in the double answered, which is why the code
  // is accepted later.
  api::PendingPrompt prompt{.kind = "login_2fa",
                            .issuedAt = time.clock.now(),
                            .challenge = challenge->challenge,
                            .methods = challenge->methods,
                            .email = std::string(fakecloud::kTwoFactorEmail)};
  // Opening is the only step: nothing calls signIn(), and both the address and the code sheet must
  // come from the prompt.
  open({.pendingPrompt = prompt});
  EXPECT_EQ(page->email().text(), fakecloud::kTwoFactorEmail);
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->code().setText("123456");
  runLoopUntil([&] { return wentHome == 1; });
}

TEST_F(LoginScreenTest, GoogleCancelIsSilentAndAResultClosesTheSheetAndRaisesTheWindow) {
  open();
  // With no visit the attempt cannot finish by itself, which keeps the sheet up long enough to be
  // cancelled.
  browse = false;
  page->googleSignIn();
  auto* sheet = waitForSheet<ui::GoogleBrowserSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(opened.size(), 1u);
  // Unlike under the code sheet, the page stays busy here, because the browser sign-in is still
  // running.
  EXPECT_TRUE(page->busy());
  sheet->cancel();
  waitIdle();
  EXPECT_TRUE(attempt->cancelled());
  EXPECT_FALSE(page->formError());
  // A raise that came late would count as well, so the loop runs a little before raised is
  // compared with zero.
  runLoopFor(20ms);
  EXPECT_EQ(raised, 0);

  // The second attempt on the same page is visited at once, which also shows that a cancelled
  // attempt does not block the next.
  browse = true;
  page->googleSignIn();
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(topSheetOf<ui::GoogleBrowserSheet>(navigator), nullptr);
  EXPECT_EQ(state->account().accountEmail(), fakecloud::kDemoEmail);

  // "Open the page again" once the attempt has ended opens nothing.
  const std::size_t openedBefore = opened.size();
  // The fixture still holds the finished attempt, so it can be asked directly. It answers false
  // and the opener is not called again.
  EXPECT_FALSE(runTask(attempt->openAgain()));
  EXPECT_EQ(opened.size(), openedBefore);
}

TEST_F(LoginScreenTest, AGoogleSignInOfASecondFactorAccountAsksForItsCode) {
  open();
  // Makes the provider hand out the identity of the account with a second factor; the Google route
  // then ends in the same code sheet as the password route.
  cloud.google().setAccount(std::string(fakecloud::kTwoFactorEmail));
  page->googleSignIn();
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(page->busy());
  sheet->code().setText("123456");
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_EQ(state->account().accountEmail(), fakecloud::kTwoFactorEmail);
}

TEST_F(LoginScreenTest, ACoveredGoogleSheetStaysUntilClosedAndItsOpenAgainDoesNothingOnceEnded) {
  open();
  browse = false;
  page->googleSignIn();
  auto* sheet = waitForSheet<ui::GoogleBrowserSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Puts a third entry on the stack, after the sign-in page and the Google sheet, so that the
  // sheet is not on top when its result arrives.
  navigator.push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("a page over the sheet")));
  runLoopUntil([&] { return navigator.depth() == 3 && navigator.current()->isShown(); });
  // The opener only recorded the address, so the visit is made by hand at the moment the test
  // needs it.
  spawn("test", "browser tab", loginBrowserVisit(opened.at(0)));  // the person finishes in the browser
  runLoopUntil([&] { return attempt->done(); });
  // Gives the finished attempt time to close something. A close aimed at the top entry would
  // remove the covering page and upset the depths expected next.
  runLoopFor(30ms);
  navigator.maybePop();  // the covering page goes; the sheet is still there
  runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); });
  // Compares the pointer, so a new sheet in place of the old one would not pass.
  ASSERT_EQ(topSheetOf<ui::GoogleBrowserSheet>(navigator), sheet);
  EXPECT_EQ(wentHome, 0);

  sheet->openAgain();
  runLoopFor(30ms);
  EXPECT_EQ(opened.size(), 1u);
  sheet->cancel();  // closing it by hand delivers the result the attempt already has
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_EQ(raised, 1);
}

// Three failures in a row on one page: one at the provider's authorization step, one refusal by
// the service and one lost answer. Only the lost answer is shown to offer "Try again".
TEST_F(LoginScreenTest, GoogleFailuresShowTheirSentenceOnTheFormLine) {
  open();
  cloud.google().setAuthorizationError("server_error");
  page->googleSignIn();
  waitIdle();
  ASSERT_TRUE(page->formError());
  EXPECT_FALSE(page->retryLabel());
  EXPECT_EQ(raised, 1) << "the person was in the browser";
  // The provider's error would otherwise stay for the next attempt, which has to get past the
  // browser to reach the service's refusal.
  cloud.google().setAuthorizationError(std::nullopt);

  cloud.script("POST", "/v1/auth/google", Answer::error(503, "google_not_configured", "Not set up."), 1);
  page->googleSignIn();
  waitIdle();
  EXPECT_EQ(page->formError(), "Google Sign-In isn't available yet");

  cloud.script("POST", "/v1/auth/google", Answer::dropped(), 1);
  page->googleSignIn();
  waitIdle();
  EXPECT_EQ(page->retryLabel(), "Try again");
  page->retry();  // a new browser sign-in
  runLoopUntil([&] { return wentHome == 1; });
}

TEST_F(LoginScreenTest, ResetSheetSendsALinkAndCountsDownBeforeSendingAgain) {
  open();
  type("  " + std::string(fakecloud::kDemoEmail) + "  ", "");
  page->resetPassword();
  auto* sheet = waitForSheet<ui::PasswordResetSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->field().entry()->get_text().raw(), std::string(fakecloud::kDemoEmail)) << "opened trimmed";
  EXPECT_EQ(sheet->title(), "Reset your password");

  // A first request turned away for its rate starts no cooldown; "network" offers "Try again" instead of a field
  // error.
  cloud.script("POST", "/v1/auth/password-reset", Answer::error(429, "rate_limited", "Slow down."), 1);
  sheet->submit();
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_EQ(sheet->error(), "Slow down.");
  EXPECT_EQ(sheet->field().options().error, "Slow down.");
  // Nothing has been sent yet, so this refusal leaves the button usable. The same answer after a
  // link has gone out leads to a count of 60 further down.
  EXPECT_EQ(sheet->cooldown(), 0);
  cloud.script("POST", "/v1/auth/password-reset", Answer::dropped(), 1);
  sheet->submit();
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_TRUE(sheet->networkError());
  EXPECT_TRUE(sheet->showsTryAgain());
  EXPECT_FALSE(sheet->field().options().error);

  ::zelvo::test::settle(window);
  screenshot("password_reset_network");
  sheet->submit();  // as "Try again" does
  runLoopUntil([&] { return sheet->sentTo().has_value(); });
  ::zelvo::test::settle(window);
  screenshot("password_reset_sent");
  EXPECT_EQ(sheet->title(), "Check your email");
  // The count follows the fixture's clock: 60 seconds at first, 60 - 59 = 1 after the first step,
  // and no number once the last second has passed.
  EXPECT_EQ(sheet->sendAgainText(), "Send again in 60s");
  time.clock.advance(59s);
  EXPECT_EQ(sheet->sendAgainText(), "Send again in 1s");
  time.clock.advance(1s);
  EXPECT_EQ(sheet->sendAgainText(), "Send again");

  // A rate-limited "Send again" waits out a fresh cooldown.
  cloud.script("POST", "/v1/auth/password-reset", Answer::error(429, "rate_limited", "Slow down."), 1);
  sheet->submit();
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_EQ(sheet->cooldown(), 60);
  EXPECT_EQ(sheet->error(), "Slow down.");
  EXPECT_FALSE(sheet->showsTryAgain());

  // "Use a different email" stops it and goes back with the address kept; an address without "@" sends nothing.
  sheet->useDifferentEmail();
  EXPECT_EQ(sheet->cooldown(), 0);
  EXPECT_FALSE(sheet->sentTo());
  // Earlier requests of this test are still on record, so the refused address is checked against
  // this number instead of zero.
  const auto sentBefore = cloud.requestsTo("POST", "/v1/auth/password-reset").size();
  sheet->field().entry()->set_text("nobody");
  sheet->submit();
  EXPECT_EQ(sheet->error(), "Enter the email you signed up with");
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/auth/password-reset").size(), sentBefore);
  navigator.maybePop();
  runLoopUntil([&] { return navigator.depth() == 1; });
}

TEST_F(LoginScreenTest, AtSplitWidthThePageDropsItsMarkAndGlow) {
  // At 1280 pixels the label's minimum of 640 leaves the login page at most half the window. The
  // page opened afterwards has the same window to itself and is not split, so the window's size
  // alone does not decide.
  resize(1280, 820);
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* left = Gtk::make_managed<Gtk::Label>("welcome carousel");
  left->set_size_request(640, -1);
  // Built beside the label and not through open(), so page is not set; the row takes care of both
  // widgets.
  auto* login = Gtk::make_managed<LoginScreen>(LoginScreen::Options{});
  row->pack_start(*left, true, true);
  row->pack_start(*login, true, true);
  row->show_all();
  openPage(std::move(row));
  runLoopUntil([&] { return login->splitLayout(); });
  ::zelvo::test::settle(window);
  screenshot("login_split");
  EXPECT_TRUE(login->splitLayout());

  open();
  ::zelvo::test::settle(window);
  EXPECT_FALSE(page->splitLayout());
}

}  // namespace
}  // namespace zelvo::test
