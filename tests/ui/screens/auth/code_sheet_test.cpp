// The code sheet and its six-box entry in a real window: submitting, the refusal wording, closing with each result,
// the resend cooldown on virtual time, and pasting.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "auth_ui_support.h"
#include "core/api/api_exception.h"
#include "core/util/async/completer.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/auth/code_input.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using ui::TwoFactorCodeSheet;
using ui::TwoFactorPromptResult;

// Drives the sheet through the two callbacks it is given. A submitted code is recorded in check(),
// which then waits on a Completer until reply() accepts or refuses it, so a test can look at the
// busy sheet for as long as it likes; askAgain() plays the resend and fails while resendFailure is
// set. A refusal carries a code, which picks the sheet's wording, and a message, which is shown
// for codes that have none. The sheet's result arrives through `running`, so a sheet must be
// dismissed or answered before result() can return.
api::ApiException codeSheetRefusal(const std::string& code) {
  return api::ApiException(code, "Service says " + code + ".", false, 400);
}

class CodeSheetTest : public AppWindowFixture {
 protected:
  // Popping the sheet needs a page below it to go back to.
  CodeSheetTest() { openPage(std::make_unique<Gtk::Label>("under the sheet")); }

  // Opens the sheet; every submit waits for the test to answer it through `answer`.
  void open(bool withResend) {
    // The table test opens several sheets in one test, and each starts with an empty record.
    submitted.clear();
    auto submit = [this](std::string code) -> Task<void> { return check(std::move(code)); };
    // Left empty, the function tells the sheet that no new code can be sent, and it shows no
    // resend button.
    std::function<Task<void>()> resend;
    if (withResend) resend = [this] { return askAgain(); };
    running.emplace(ui::showTwoFactorCodeSheet(navigator, "Enter the code.", "Two-factor code", submit, resend));
    sheet = waitForSheet<TwoFactorCodeSheet>(navigator);
    ASSERT_NE(sheet, nullptr);
  }
  Task<void> check(std::string code) {
    // Recorded before the wait, so a test sees the code while the sheet is still busy.
    submitted.push_back(code);
    answer.emplace();
    co_await answer->future();
  }
  Task<void> askAgain() {
    ++resends;
    // Throws a copy, so each further resend fails as well until the test changes the field.
    if (resendFailure) throw *resendFailure;
    co_return;
  }
  void reply(std::optional<api::ApiException> failure = std::nullopt) {
    ASSERT_TRUE(answer);
    // The completer leaves the member before it is completed: that may resume the sheet, and a new
    // submit would put its own completer into `answer`.
    auto pending = std::move(*answer);
    answer.reset();
    if (failure) pending.fail(std::make_exception_ptr(*failure));
    else pending.complete();
    drainLoop();
  }
  TwoFactorPromptResult result() {
    runLoopUntil([&] { return running->done(); });
    return running->result();
  }

  // Borrowed from the open sheet; not to be used once that has closed.
  TwoFactorCodeSheet* sheet = nullptr;
  std::optional<RunningTask<TwoFactorPromptResult>> running;
  std::vector<std::string> submitted;
  std::optional<Completer<void>> answer;
  int resends = 0;
  std::optional<api::ApiException> resendFailure;
};

TEST_F(CodeSheetTest, TheSixthDigitSubmitsAndAnAcceptedCodeClosesVerified) {
  open(true);
  sheet->submit();  // nothing typed
  EXPECT_EQ(sheet->error(), "Enter the 6-digit code");
  EXPECT_TRUE(submitted.empty());

  sheet->code().setText("12345");
  EXPECT_FALSE(sheet->error()) << "typing clears the error";
  sheet->submit();
  EXPECT_EQ(sheet->error(), "Enter the 6-digit code");
  sheet->code().setText("123456");  // completes: submits without "Verify"
  // The loop has not run since setText(), so the sixth digit must submit within that call.
  ASSERT_EQ(submitted, std::vector<std::string>{"123456"});
  EXPECT_TRUE(sheet->busy());
  EXPECT_FALSE(sheet->codeInput().options().enabled);
  EXPECT_FALSE(sheet->verifyButton().isEnabled());
  reply();
  EXPECT_EQ(result(), TwoFactorPromptResult::verified);
}

TEST_F(CodeSheetTest, RefusalsShowTheirWordingAndInvalidChallengeClosesWithoutOne) {
  struct Case {
    bool withResend;
    const char* code;
    const char* shown;  // null: the sheet closes
  };
  // "code_expired" stands twice because its wording depends on the resend: with one the user is
  // told to send a new code, without one to look in the authenticator app. "other_refusal" has no
  // wording of its own and shows the service's message.
  const Case cases[] = {
      {true, "invalid_code", "That code isn't right. Try again"},
      {true, "code_expired", "That code expired. Send a new one"},
      {false, "code_expired", "That code expired. Enter the newest one from your authenticator app"},
      {false, "too_many_attempts", "Too many tries. Wait a minute, then try the newest code"},
      {true, "other_refusal", "Service says other_refusal."},
      {true, "invalid_challenge", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.withResend ? " with resend" : " without resend"));
    open(c.withResend);
    EXPECT_EQ(sheet->resendButton() != nullptr, c.withResend);
    sheet->code().setText("654321");
    reply(codeSheetRefusal(c.code));
    // After "invalid_challenge" the sheet closes by itself, so there is no error to read and
    // `sheet` must not be touched.
    if (!c.shown) {
      EXPECT_EQ(result(), TwoFactorPromptResult::challengeExpired);
      continue;
    }
    EXPECT_EQ(sheet->error(), c.shown);
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(sheet->code().text(), "654321") << "the digits stay";
    EXPECT_TRUE(sheet->codeInput().options().error);
    if (std::string(c.code) == "invalid_code" && c.withResend) {
      sheet->codeInput().entry().grab_focus();
      runLoopFor(250ms);  // the boxes' 120 ms change runs on the frame clock
      ::zelvo::test::settle(window);
      screenshot("code_sheet_error");
    }
    navigator.maybePop();  // dismissed
    // Waiting for the result ends this row's task before the next open() replaces it.
    EXPECT_EQ(result(), TwoFactorPromptResult::cancelled);
  }
}

TEST_F(CodeSheetTest, DismissingWhileBusyGivesCancelledAndDropsTheLateAnswer) {
  open(true);
  sheet->code().setText("123456");
  ASSERT_TRUE(sheet->busy());
  // check() is still waiting for its reply here, so closing must not depend on the submit coming
  // back.
  navigator.maybePop();
  EXPECT_EQ(result(), TwoFactorPromptResult::cancelled);
  reply(codeSheetRefusal("invalid_code"));  // the sheet is gone: nothing happens
  // Gives the late refusal time to reach code that might still use the closed sheet.
  runLoopFor(50ms);
}

TEST_F(CodeSheetTest, ANewCodeEmptiesTheEntryAndWaitsSixtySecondsOnVirtualTime) {
  open(true);
  EXPECT_EQ(sheet->resendText(), "Send a new code");
  // A partial code, so that the check after the resend shows the entry being emptied.
  sheet->code().setText("12");
  sheet->resend();
  runLoopUntil([&] { return !sheet->sending(); });
  EXPECT_EQ(resends, 1);
  EXPECT_EQ(sheet->code().text(), "");
  EXPECT_EQ(sheet->resendText(), "Resend in 60s");
  ASSERT_NE(ui::Toast::current(), nullptr);
  sheet->resend();  // disabled during the cooldown
  EXPECT_EQ(resends, 1);
  // The cooldown counts from 60, so after 59 seconds one is left, and the next second brings the
  // button back.
  time.clock.advance(59s);
  EXPECT_EQ(sheet->resendText(), "Resend in 1s");
  time.clock.advance(1s);
  EXPECT_EQ(sheet->resendText(), "Send a new code");

  // "code_recently_sent" starts the cooldown silently; another refusal shows the service's words.
  ui::Toast::dismiss();
  resendFailure = codeSheetRefusal("code_recently_sent");
  sheet->resend();
  runLoopUntil([&] { return !sheet->sending(); });
  EXPECT_EQ(sheet->cooldown(), 60);
  EXPECT_FALSE(sheet->error());
  EXPECT_EQ(ui::Toast::current(), nullptr);
  // Ends the cooldown that the refusal started; otherwise the next resend would be ignored.
  time.clock.advance(60s);
  resendFailure = codeSheetRefusal("mail_down");
  sheet->resend();
  runLoopUntil([&] { return !sheet->sending(); });
  EXPECT_EQ(sheet->error(), "Service says mail_down.");
  // A refusal of this kind starts no cooldown, so the user may try again at once.
  EXPECT_EQ(sheet->cooldown(), 0);
  navigator.maybePop();
  EXPECT_EQ(result(), TwoFactorPromptResult::cancelled);
}

TEST_F(CodeSheetTest, TheEntryTakesDigitsOnlyAndAPasteReplacesTheWholeCode) {
  open(false);
  ui::CodeInput& input = sheet->codeInput();
  Gtk::Entry& entry = input.entry();
  // The entry has the keyboard as soon as the sheet shows: digits typed at once are not lost on a button.
  runLoopUntil([&] { return entry.get_mapped(); });
  ::zelvo::test::settle(window);
  EXPECT_TRUE(entry.has_focus()) << "the focus sits on "
                                 << (window.get_focus() ? G_OBJECT_TYPE_NAME(window.get_focus()->gobj()) : "nothing");
  pressKey(window, GDK_KEY_4);
  pressKey(window, GDK_KEY_a);
  pressKey(window, GDK_KEY_2);
  // The letter between the two digits is dropped, so 4, a, 2 gives "42".
  runLoopUntil([&] { return sheet->code().text() == "42"; });
  // Boxes count from zero: with two digits in, the next one goes into the third box.
  EXPECT_EQ(input.activeBox(), 2u);

  input.pasteText("no digits here");
  EXPECT_EQ(sheet->code().text(), "42");
  input.pasteText("98-76 54 32");  // eight digits: the first six, and the code completes once
  EXPECT_EQ(sheet->code().text(), "987654");
  EXPECT_EQ(submitted, std::vector<std::string>{"987654"});
  // The entry is disabled while a code is being checked, so each submit is answered before the
  // next input.
  reply(codeSheetRefusal("invalid_code"));

  // Through the clipboard, as Ctrl+V does, over a partial code: it replaces it rather than inserting at the caret.
  sheet->code().setText("9");
  Gtk::Clipboard::get()->set_text("1 1 1 2 2 2");
  runLoopFor(20ms);
  entry.grab_focus();
  input.paste();
  runLoopUntil([&] { return sheet->code().text() == "111222"; });
  // The count was one before, so the pasted code was submitted exactly once.
  EXPECT_EQ(submitted.size(), 2u);
  reply(codeSheetRefusal("invalid_code"));

  // Enter with six digits completes again; with five it does nothing.
  entry.grab_focus();
  pressKey(window, GDK_KEY_Return);
  runLoopUntil([&] { return submitted.size() == 3; });
  reply(codeSheetRefusal("invalid_code"));
  sheet->code().setText("12345");
  entry.grab_focus();
  pressKey(window, GDK_KEY_Return);
  // Nothing is expected to happen, so there is no condition to wait for and a fixed time passes
  // instead.
  runLoopFor(30ms);
  EXPECT_EQ(submitted.size(), 3u);
  navigator.maybePop();
  EXPECT_EQ(result(), TwoFactorPromptResult::cancelled);
}

}  // namespace
}  // namespace zelvo::test
