// The security page over the service double in a real window: the passkey list (cached, missing route, empty,
// removal), the password change, the authenticator's set-up sheet, e-mail codes, resumed prompts and the
// "Confirm it's you" sheet. No password or code typed here ever reaches the log.
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>

#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "core/util/async/timer.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/account/change_password_sheet.h"
#include "ui/screens/account/reauth_sheet.h"
#include "ui/screens/account/security_screen.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/auth/two_factor_setup_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using namespace std::chrono_literals;

// The tests script this route with a last argument of 1, so the prepared answer serves one request
// and the next read gets the double's own list again.
constexpr const char* kPasskeysPath = "/v1/account/passkeys";
// The same constant is typed into the sheet, compared with the password the double stores and
// searched for in the log, so the three checks always speak of the same text.
constexpr const char* kNewPassword = "brand-new-secret-77";

// A test signs in, opens the page and waits for its list before it looks at rows or starts an
// action. Actions that ask something in a sheet are held in a RunningTask: the page's coroutine
// stays suspended while the test finds the sheet, types or confirms, and then runs the loop until
// done().
class SecurityScreenTest : public AppWindowFixture {
 protected:
  // The toast is reached through static functions rather than through the window, so one left
  // standing could be read by the next test.
  ~SecurityScreenTest() override { ui::Toast::dismiss(); }

  // Signs in in two steps: the password gives only a challenge, which the code then answers.
  // ASSERT_TRUE leaves just this helper, so a test that calls it runs on even when the sign-in
  // failed.
  void signInTwoFactor() {
    const auto challenge =
        runTask(state->signIn(std::string(fakecloud::kTwoFactorEmail), std::string(fakecloud::kTwoFactorPassword)));
    ASSERT_TRUE(challenge.has_value());
    runTask(state->verifyTwoFactor(challenge->challenge, "123456"));
    settle();
  }
  // Takes the reference before the move, because the pointer is empty afterwards; the page belongs
  // to the navigator from then on. It does not wait for the list, so a caller can look at the
  // loading state first.
  ui::SecurityScreen& open(std::optional<api::PendingPrompt> prompt = std::nullopt) {
    auto page = std::make_unique<ui::SecurityScreen>(std::move(prompt));
    ui::SecurityScreen& made = *page;
    openPage(std::move(page));
    return made;
  }
  // Loading ends on a refusal as well as on a list, so this serves both cases. The loop is drained
  // afterwards so that work still queued is done before the rows are looked at.
  void waitLoaded(ui::SecurityScreen& page) {
    runLoopUntil([&] { return !page.loading(); });
    drainLoop();
  }
  // Counts what reached the double, including requests it refused from a script. Tests compare the
  // number to show that a step sent nothing.
  std::size_t requests(const char* method, const char* path) { return cloud.requestsTo(method, path).size(); }

  LogRecorder log;
};

TEST_F(SecurityScreenTest, PasskeysLoadAndOneIsRemoved) {
  signInTwoFactor();
  // The first page's list does not come within the test: its loading look.
  cloud.script("GET", kPasskeysPath, Answer::json({{"passkeys", nlohmann::json::array()}}).withDelay(60s), 1);
  // No waitLoaded here: the answer is held back for 60 s, so the page has to be looked at while it
  // still loads.
  auto& waiting = open();
  EXPECT_TRUE(waiting.loading());
  EXPECT_NE(waiting.row("Loading\u2026"), nullptr);
  EXPECT_TRUE(drawsText(waiting, "Loading\u2026"));
  ::zelvo::test::settle(window);
  screenshot("security_page_loading_list");

  // The first page used up the delayed answer, so this second one gets the double's own list of
  // two passkeys.
  auto& page = open();
  waitLoaded(page);
  // An ASSERT, because the lines below dereference the list and would be undefined without one.
  ASSERT_TRUE(page.passkeysShown());
  EXPECT_EQ(page.passkeysShown()->size(), 2u);
  EXPECT_NE(page.row("Laptop"), nullptr);
  EXPECT_NE(page.row("Phone"), nullptr);
  EXPECT_EQ(page.row("No passkeys yet"), nullptr);
  EXPECT_TRUE(page.showsHeader());
  ASSERT_NE(page.switchOf("Authenticator app"), nullptr);
  EXPECT_TRUE(page.switchOf("Authenticator app")->value());
  EXPECT_TRUE(page.switchOf("Email codes")->value());
  EXPECT_EQ(page.notes().size(), 1u) << "only the note that passkeys are made elsewhere";
  ::zelvo::test::settle(window);
  screenshot("security_page");

  // The removal waits for an answer in the confirmation sheet. Running it to its end with runTask
  // would leave no chance to press the button, so it is held while the test confirms.
  RunningTask removal(page.removePasskey(page.passkeysShown()->front()));
  auto* confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(drawsText(*confirm, "Remove Laptop?"));
  confirm->confirm();
  runLoopUntil([&] { return removal.done(); });
  drainLoop();
  EXPECT_EQ(page.passkeysShown()->size(), 1u);
  EXPECT_EQ(page.row("Laptop"), nullptr);
  // The count in the app state has to follow too, not only the rows of this page.
  EXPECT_EQ(state->account().passkeyCount(), 1);
  EXPECT_EQ(test::shownToastText(), "Passkey removed");

  // The page opened again shows the list kept in this session at once, with the removal, while it reads anew.
  cloud.script("GET", kPasskeysPath, Answer::json({{"passkeys", nlohmann::json::array()}}).withDelay(60s), 1);
  // Again no waiting: with the new read held back for 60 s, a list of one entry can only be the
  // kept one. loading() is false although a read is under way, since there is something to show.
  auto& again = open();
  EXPECT_FALSE(again.loading());
  ASSERT_TRUE(again.passkeysShown());
  EXPECT_EQ(again.passkeysShown()->size(), 1u);
  EXPECT_NE(again.row("Phone"), nullptr);
  EXPECT_EQ(again.row("Loading\u2026"), nullptr);
}

TEST_F(SecurityScreenTest, AMissingListRouteShowsTheCountAndAnEmptyListSaysSo) {
  signInDemo();
  // A 404 is taken as a service that lacks the route, not as an empty list.
  cloud.script("GET", kPasskeysPath, Answer::empty(404), 1);
  auto& page = open();
  waitLoaded(page);
  EXPECT_TRUE(page.removalUnsupported());
  // Without a list the page falls back to a count, 0 for the demo account. "No passkeys yet" is
  // kept for a list that was really read and came back empty, as the second page shows.
  EXPECT_EQ(page.countShown(), "0");
  EXPECT_NE(page.row("Registered passkeys"), nullptr);
  EXPECT_EQ(page.row("No passkeys yet"), nullptr);
  ASSERT_EQ(page.notes().size(), 2u);
  EXPECT_EQ(page.notes()[1], "Removing individual passkeys needs a server update; adding works today.");
  screenshot("security_page_no_list_route");

  auto& fresh = open();
  waitLoaded(fresh);
  EXPECT_FALSE(fresh.removalUnsupported());
  EXPECT_NE(fresh.row("No passkeys yet"), nullptr);
  EXPECT_EQ(fresh.row("Registered passkeys"), nullptr);
}

TEST_F(SecurityScreenTest, AnotherRefusalOfTheListStopsTheSpinnerWithoutTheNote) {
  signInDemo();
  // A 500 gives the same count row as the 404 but does not mark removal as unsupported, so the
  // note about a server update must stay away.
  cloud.script("GET", kPasskeysPath, Answer::error(500, "server_error", "Try later."), 1);
  auto& page = open();
  waitLoaded(page);
  EXPECT_FALSE(page.removalUnsupported());
  EXPECT_NE(page.row("Registered passkeys"), nullptr);
  EXPECT_EQ(page.notes().size(), 1u);
}

TEST_F(SecurityScreenTest, ThePasswordChangesAfterARefusalAndNeverReachesTheLog) {
  signInDemo();
  auto& page = open();
  waitLoaded(page);
  // One task spans all three attempts below: a refusal leaves the sheet open, and only the
  // accepted change ends it.
  RunningTask change(page.changePassword());
  auto* sheet = waitForSheet<ui::ChangePasswordSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  screenshot("change_password_sheet");

  sheet->current().setText("not-my-password");
  sheet->next().setText(kNewPassword);
  sheet->again().setText(kNewPassword);
  sheet->submit();
  // Busy has to be set within submit() itself, before the loop runs; otherwise the wait on the
  // next line would end at once and the error would be read too early.
  EXPECT_TRUE(sheet->busy());
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_EQ(sheet->currentError(), "That isn't your current password");

  sheet->current().setText(std::string(fakecloud::kDemoPassword));
  // "next" still holds the new password from the first attempt, so one extra letter here makes the
  // two differ. The sheet finds this itself, and the error is there without running the loop.
  sheet->again().setText(std::string(kNewPassword) + "x");
  sheet->submit();
  EXPECT_EQ(sheet->againError(), "The two new passwords don't match");
  EXPECT_FALSE(sheet->busy()) << "nothing is sent";

  sheet->again().setText(kNewPassword);
  sheet->submit();
  runLoopUntil([&] { return change.done(); });
  // Looks at the account stored in the double, so the success toast alone is not enough to pass.
  EXPECT_EQ(cloud.accounts().find(fakecloud::kDemoAccountId)->password, kNewPassword);
  EXPECT_EQ(test::shownToastText(), "Password changed");
  // All three passwords are searched for, the refused one included, since an error path could log
  // what a successful one does not.
  EXPECT_FALSE(log.mentions(kNewPassword));
  EXPECT_FALSE(log.mentions("not-my-password"));
  EXPECT_FALSE(log.mentions(std::string(fakecloud::kDemoPassword)));
}

TEST_F(SecurityScreenTest, TheAuthenticatorIsSetUpWithTheGroupedKeyAndTurnedOffWithACode) {
  signInDemo();
  auto& page = open();
  waitLoaded(page);
  // toggleAuthenticator() picks its direction from the current state, so this test only means
  // something when it starts from off.
  ASSERT_FALSE(state->account().twoFactorEnabled());
  RunningTask setup(page.toggleAuthenticator());
  auto* sheet = waitForSheet<ui::TwoFactorSetupSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Sixteen characters are shown in four groups of four. The spaces are for reading only: the
  // clipboard check below expects the key without them.
  EXPECT_EQ(sheet->keyShown(), "JBSW Y3DP EHPK 3PXP");
  screenshot("two_factor_setup_sheet");
  sheet->copyKey();
  drainLoop();
  EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), "JBSWY3DPEHPK3PXP");
  EXPECT_EQ(test::shownToastText(), "Key copied");

  cloud.script("POST", "/v1/account/2fa/enable", Answer::error(400, "invalid_code", "No."), 1);
  // Nothing presses a button here: the sixth digit sends the code. That is why the five digits
  // typed further down only clear the error and send nothing.
  sheet->code().setText("111111");
  runLoopUntil([&] { return sheet->error().has_value(); });
  EXPECT_EQ(*sheet->error(), "That code isn't right. Try again");
  sheet->code().setText("11111");
  EXPECT_FALSE(sheet->error()) << "typing clears the error";
  sheet->code().setText("123456");
  runLoopUntil([&] { return setup.done(); });
  EXPECT_TRUE(state->account().twoFactorEnabled());
  // The refused code must not fetch a new key, because the one already entered in an authenticator
  // would then no longer match.
  EXPECT_EQ(requests("POST", "/v1/account/2fa/setup"), 1u);
  drainLoop();
  EXPECT_TRUE(page.switchOf("Authenticator app")->value());

  // The same call now turns the authenticator off, as the state says it is on, and opens the code
  // sheet instead of the set-up sheet.
  RunningTask off(page.toggleAuthenticator());
  auto* code = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->resendButton(), nullptr) << "an authenticator's code is not resent";
  code->code().setText("654321");
  runLoopUntil([&] { return off.done(); });
  EXPECT_FALSE(state->account().twoFactorEnabled());
  EXPECT_FALSE(log.mentions("JBSWY3DPEHPK3PXP"));
  EXPECT_FALSE(log.mentions("654321"));
}

TEST_F(SecurityScreenTest, ARefusedSetUpToastsAndAResumedOneAsksForNoNewKey) {
  signInDemo();
  auto& page = open();
  waitLoaded(page);
  cloud.script("POST", "/v1/account/2fa/setup", Answer::error(429, "rate_limited", "Slow down a little."), 1);
  RunningTask refused(page.toggleAuthenticator());
  // No sheet to wait for: the key is asked for before the sheet opens, so the refusal ends the
  // task by itself and the service's own message goes to the toast.
  runLoopUntil([&] { return refused.done(); });
  EXPECT_EQ(test::shownToastText(), "Slow down a little.");
  EXPECT_EQ(topSheetOf<ui::TwoFactorSetupSheet>(navigator), nullptr);

  // The prompt already carries its key, and its time comes from the fixture's clock, the one the
  // test runs on. Ten characters give two full groups and a short one: "ABCD EFGH IJ".
  api::PendingPrompt prompt{.kind = "totp_setup", .issuedAt = time.clock.now(), .totpSecret = "ABCDEFGHIJ"};
  // Nothing is toggled here; the page opens the sheet by itself because it was given a prompt.
  auto& resumed = open(prompt);
  auto* sheet = waitForSheet<ui::TwoFactorSetupSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->keyShown(), "ABCD EFGH IJ");
  EXPECT_EQ(requests("POST", "/v1/account/2fa/setup"), 1u) << "only the refused one";
  (void)resumed;
}

TEST_F(SecurityScreenTest, EmailCodesNeedAConfirmedAddressAndACancelledSheetSaysNothing) {
  signInDemo();
  auto& page = open();
  waitLoaded(page);

  // Unconfirmed: a warning, and no code is sent.
  cloud.accounts().find(fakecloud::kDemoAccountId)->extra["email_verified"] = false;
  // The flag was changed behind the app's back, in the double, so the account must be read again
  // before the page can know of it.
  runTask(state->account().loadAccount());
  ASSERT_FALSE(state->account().emailVerified());
  // runTask suffices because this path ends with the toast and never waits for a sheet.
  runTask(page.toggleEmailCodes());
  EXPECT_EQ(test::shownToastText(), "Confirm your email address first");
  EXPECT_EQ(requests("POST", "/v1/account/2fa/email/send"), 0u);

  // The service's own refusal of the code.
  cloud.accounts().find(fakecloud::kDemoAccountId)->extra["email_verified"] = true;
  runTask(state->account().loadAccount());
  // Here the app believes the address is confirmed and the service disagrees, so the request goes
  // out and its error code decides.
  cloud.script("POST", "/v1/account/2fa/email/send", Answer::error(403, "email_not_verified", "Confirm first."), 1);
  // Both cases end in the same words, so the first toast has to go or it would satisfy the second
  // check.
  ui::Toast::dismiss();
  runTask(page.toggleEmailCodes());
  EXPECT_EQ(test::shownToastText(), "Confirm your email address first");
  EXPECT_FALSE(state->account().emailVerified()) << "the service's answer marks the address unconfirmed";
  // Reads the flag back as true; otherwise the next toggles would stop at the warning and no sheet
  // would come.
  runTask(state->account().loadAccount());
  ASSERT_TRUE(state->account().emailVerified());

  // Cancelled: no toast, still off.
  ui::Toast::dismiss();
  RunningTask cancelled(page.toggleEmailCodes());
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Popping the sheet is the user's way of backing out; the page's task must still finish.
  navigator.maybePop();
  runLoopUntil([&] { return cancelled.done(); });
  EXPECT_EQ(ui::Toast::current(), nullptr);
  EXPECT_FALSE(state->account().emailTwoFactorEnabled());

  // Confirmed with a code.
  RunningTask on(page.toggleEmailCodes());
  sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->code().setText("123456");
  runLoopUntil([&] { return on.done(); });
  EXPECT_TRUE(state->account().emailTwoFactorEnabled());
  EXPECT_EQ(test::shownToastText(), "Email codes are on");

  // A resumed prompt sends no new code.
  const std::size_t sent = requests("POST", "/v1/account/2fa/email/send");
  api::PendingPrompt prompt{.kind = "email_2fa_off", .issuedAt = time.clock.now()};
  // E-mail codes were turned on just above, so a prompt for turning them off fits the account's
  // state.
  open(prompt);
  sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(requests("POST", "/v1/account/2fa/email/send"), sent);
}

// ---- Confirm it's you ----------------------------------------------------------------------------------------------

class ReauthSheetTest : public SecurityScreenTest {
 protected:
  // What one call of the action received. An absent value means the sheet did not ask for that
  // field, which differs from an empty text.
  struct Proof {
    std::optional<std::string> password, code;
  };
  // The action: records what it got, and refuses with `refuse` while that is set.
  std::function<Task<int>(std::optional<std::string>, std::optional<std::string>)> action() {
    // The lambda only forwards to a static coroutine. Were it a coroutine itself, its capture
    // would live in the lambda object and could be gone when the coroutine resumes; parameters are
    // kept in the coroutine's own frame.
    return [this](std::optional<std::string> password, std::optional<std::string> code) -> Task<int> {
      return answer(this, std::move(password), std::move(code));
    };
  }
  static Task<int> answer(ReauthSheetTest* self, std::optional<std::string> password, std::optional<std::string> code) {
    // Recorded before the wait and the refusal, so refused and abandoned calls count as well.
    self->proofs.push_back({password, code});
    // Keeps the sheet busy until the test moves the clock by 50 ms, which leaves time to check the
    // busy state or to dismiss the sheet.
    co_await zelvo::sleepFor(std::chrono::milliseconds(50), self->time.clock);
    // `refuse` is read after the wait. Its code decides where the sheet puts the error:
    // "invalid_credentials" at the password, "invalid_code" at the code.
    if (self->refuse) throw api::ApiException(*self->refuse, "The service says no.", false, 403);
    co_return 42;
  }

  // The action waits on the virtual clock: time moves on while the loop waits for `done`.
  bool whileTimePasses(const std::function<bool()>& done) {
    // Each check of the condition moves the clock by 10 ms, so the action's 50 ms pass after about
    // five checks.
    return runLoopUntil([&] {
      time.clock.advance(std::chrono::milliseconds(10));
      return done();
    });
  }

  std::vector<Proof> proofs;
  std::optional<std::string> refuse;
};

TEST_F(ReauthSheetTest, FieldsFollowTheAccountAndTheProofReachesTheAction) {
  signInDemo();
  openPage(std::make_unique<Gtk::Box>());
  // A plain box serves as the page below, since the sheet needs only a widget as its context and
  // not the security page.
  Gtk::Widget& context = navigator.current()->widget();

  // Password only: Enter in it submits; no code goes to the action.
  RunningTask<std::optional<int>> first(ui::showReauthSheet<int>(context, *state, "To share this phone.", action()));
  auto* sheet = waitForSheet<ui::ReauthSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->passwordField().get_visible());
  EXPECT_FALSE(sheet->codeField().get_visible());
  screenshot("reauth_sheet_password");
  // The empty password is stopped in the sheet. The action never sees it, which is why only two
  // proofs are counted below: the refused one and the accepted one.
  sheet->submit();
  EXPECT_EQ(sheet->passwordError(), "Enter your password");
  refuse = "invalid_credentials";
  sheet->password().setText("wrong-secret-1");
  sheet->submit();
  EXPECT_EQ(sheet->continueButton().isEnabled(), false) << "no second press while it runs";
  whileTimePasses([&] { return !sheet->busy(); });
  EXPECT_EQ(sheet->passwordError(), "That isn't your password");
  EXPECT_EQ(sheet->password().text(), "wrong-secret-1") << "what was typed stays";
  refuse.reset();
  // Nothing is typed again, so the second proof also shows that the kept text is what gets sent.
  sheet->submit();
  whileTimePasses([&] { return first.done(); });
  EXPECT_EQ(first.result(), std::optional<int>(42));
  ASSERT_EQ(proofs.size(), 2u);
  EXPECT_EQ(proofs[1].password, "wrong-secret-1");
  EXPECT_EQ(proofs[1].code, std::nullopt);

  // Both: an empty password is reported before a short code; the code goes trimmed.
  runTask(state->account().enableTwoFactor("123456"));
  proofs.clear();
  RunningTask<std::optional<int>> both(ui::showReauthSheet<int>(context, *state, "To share this phone.", action()));
  sheet = waitForSheet<ui::ReauthSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->passwordField().get_visible());
  EXPECT_TRUE(sheet->codeField().get_visible());
  screenshot("reauth_sheet_both");
  // Both fields are wrong now, an empty password and a two-digit code, yet only the password may
  // show an error.
  sheet->code().setText("12");
  sheet->submit();
  EXPECT_EQ(sheet->passwordError(), "Enter your password");
  EXPECT_FALSE(sheet->codeError());
  sheet->password().setText("secret-two-2");
  sheet->submit();
  EXPECT_EQ(sheet->codeError(), "Enter the 6-digit code");
  sheet->code().setText(" 987654 ");
  refuse = "invalid_code";
  sheet->submit();
  whileTimePasses([&] { return !sheet->busy(); });
  EXPECT_EQ(sheet->codeError(), "That code didn't work");
  refuse.reset();
  sheet->submit();
  whileTimePasses([&] { return both.done(); });
  EXPECT_EQ(both.result(), std::optional<int>(42));
  // The last proof is the accepted one. The field held eight characters with its spaces, and six
  // digits arrive.
  EXPECT_EQ(proofs.back().code, "987654");
  EXPECT_FALSE(log.mentions("wrong-secret-1"));
  EXPECT_FALSE(log.mentions("secret-two-2"));
  EXPECT_FALSE(log.mentions("987654"));
}

TEST_F(ReauthSheetTest, DismissedWhileTheActionRunsGivesNone) {
  signInDemo();
  openPage(std::make_unique<Gtk::Box>());
  Gtk::Widget& context = navigator.current()->widget();
  RunningTask<std::optional<int>> running(ui::showReauthSheet<int>(context, *state, "To share this phone.", action()));
  auto* sheet = waitForSheet<ui::ReauthSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->password().setText("secret-three-3");
  sheet->submit();
  // Makes sure that the action has started and is waiting on the clock, so the pop below meets a
  // running action.
  ASSERT_TRUE(sheet->busy());
  navigator.maybePop();
  runLoopUntil([&] { return running.done(); });
  EXPECT_EQ(running.result(), std::nullopt);
  // Gives late work a chance to run after the sheet has gone; a second call of the action would
  // show up as a second proof.
  runLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(proofs.size(), 1u);
}

}  // namespace
}  // namespace zelvo::test
