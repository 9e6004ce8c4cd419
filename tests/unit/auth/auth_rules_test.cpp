// The GTK-free rules of signing in and of six-digit codes: what a code entry keeps, when it completes, the order of
// the sign-in form's checks, the refusal wordings and the resend cooldown on virtual time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/auth/code_entry.h"
#include "core/auth/code_sheet_rules.h"
#include "core/auth/cooldown.h"
#include "core/auth/password_reset_rules.h"
#include "core/auth/sign_in_rules.h"
#include "core/util/virtual_clock.h"

namespace zelvo::auth {
namespace {

using namespace std::chrono_literals;

api::ApiException authRefusal(const std::string& code, int status = 400) {
  return api::ApiException(code, "Service says " + code + ".", false, status);
}

TEST(AuthCodeEntry, TypedAndPastedTextKeepsDigitsOnly) {
  struct Case {
    const char* name;
    std::string current;
    std::string inserted;
    std::string kept;
  };
  const Case typed[] = {
      {"a digit", "12", "3", "3"},
      {"a letter", "12", "a", ""},
      {"a seventh digit", "123456", "7", ""},
      {"mixed, cut at six", "1234", "5x6-7", "56"},
      {"non-ASCII digits", "", "\xd9\xa3", ""},  // ARABIC-INDIC DIGIT THREE
  };
  for (const Case& c : typed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(acceptedDigits(c.current, c.inserted), c.kept);
  }

  struct Paste {
    const char* name;
    std::string clipboard;
    std::optional<std::string> code;
  };
  const Paste pastes[] = {
      {"eight digits with hyphens and blanks", "12-34 56 78", "123456"},
      {"a sentence around the code", "Your code is 482 915.", "482915"},
      {"fewer than six", "12 3", "123"},
      {"no digit at all", "code: abc", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Paste& c : pastes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pastedCode(c.clipboard), c.code);
  }
}

TEST(AuthCodeEntry, CompletionFiresOnceUntilTheCodeIsShortened) {
  CodeCompletion completion(0);
  std::vector<std::string> fired;
  auto type = [&](const std::string& text) {
    if (auto code = completion.changed(text)) fired.push_back(*code);
  };
  type("12345");
  type("123456");  // completes
  type("123456");  // the caret moved: no second completion
  type("12345");
  type("123457");  // completes again after shortening
  type("");        // cleared by the owner
  type("999999");  // a caller sets six digits at once
  EXPECT_EQ(fired, (std::vector<std::string>{"123456", "123457", "999999"}));

  // Enter completes with six, again and again, and never with fewer.
  EXPECT_EQ(CodeCompletion::submitted("123456"), "123456");
  EXPECT_EQ(CodeCompletion::submitted("12345"), std::nullopt);
  // A code already complete when the entry starts does not complete on its first look.
  CodeCompletion started(6);
  EXPECT_EQ(started.changed("123456"), std::nullopt);
}

TEST(AuthCodeEntry, TheActiveBoxFollowsTheCaretOnlyWithFocus) {
  EXPECT_EQ(activeBox(0, true), 0u);
  EXPECT_EQ(activeBox(3, true), 3u);
  EXPECT_EQ(activeBox(6, true), 5u);
  EXPECT_EQ(activeBox(3, false), std::nullopt);
}

TEST(AuthSignInForm, ChecksRunInOrderAndCountPasswordsInUtf16Units) {
  struct Case {
    const char* name;
    std::string email;
    std::string password;
    std::optional<SignInMessage> message;
  };
  const Case cases[] = {
      {"no @ and a short password: only the e-mail's error", "demo", "short", SignInMessage{FormSpot::email, kBadEmail}},
      {"seven characters", "demo@zelvo.test", "1234567", SignInMessage{FormSpot::password, kShortPassword}},
      {"blanks around the address pass", "  demo@zelvo.test  ", "12345678", std::nullopt},
      {"eight blanks pass", "a@b", "        ", std::nullopt},
      // Four characters outside the basic plane are eight UTF-16 units (and sixteen bytes).
      {"four emoji", "a@b", "\xf0\x9f\x90\xa2\xf0\x9f\x90\xa2\xf0\x9f\x90\xa2\xf0\x9f\x90\xa2", std::nullopt},
      // Seven two-byte characters are fourteen bytes but seven units.
      {"seven accented letters", "a@b", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       SignInMessage{FormSpot::password, kShortPassword}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkSignInForm(c.email, c.password), c.message);
  }
  EXPECT_EQ(utf16Length("\xf0\x9f\x90\xa2"), 2u);
  EXPECT_EQ(utf16Length("\xff\xfe"), 2u);  // invalid bytes count one each
}

TEST(AuthSignInForm, RefusalsOfBothWaysIn) {
  struct Case {
    const char* code;
    SignInMessage password;
    std::optional<SignInMessage> google;
  };
  const Case cases[] = {
      {"invalid_credentials", {FormSpot::password, kWrongPassword}, SignInMessage{FormSpot::form, "Service says invalid_credentials."}},
      {"account_locked", {FormSpot::form, kLocked}, SignInMessage{FormSpot::form, "Service says account_locked."}},
      {"network", {FormSpot::form, "Service says network.", true}, SignInMessage{FormSpot::form, "Service says network.", true}},
      {"server_error", {FormSpot::form, "Service says server_error."}, SignInMessage{FormSpot::form, "Service says server_error."}},
      {"google_not_configured", {FormSpot::form, "Service says google_not_configured."},
       SignInMessage{FormSpot::form, kGoogleUnavailable}},
      {"agreement_required", {FormSpot::form, "Service says agreement_required."}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(passwordRefusal(authRefusal(c.code)), c.password);
    EXPECT_EQ(googleRefusal(authRefusal(c.code)), c.google);
  }
}

TEST(AuthCodeSheet, RefusalWordingWithAndWithoutAResend) {
  struct Case {
    const char* code;
    const char* byEmail;
    const char* byApp;
  };
  const Case cases[] = {
      {"invalid_code", "That code isn't right. Try again", "That code isn't right. Try again"},
      {"code_expired", "That code expired. Send a new one",
       "That code expired. Enter the newest one from your authenticator app"},
      {"too_many_attempts", "Too many tries. Request a new code",
       "Too many tries. Wait a minute, then try the newest code"},
      {"account_locked", "Too many attempts. Try again in a few minutes",
       "Too many attempts. Try again in a few minutes"},
      {"something_else", "Service says something_else.", "Service says something_else."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(codeRefusalText(authRefusal(c.code), true), c.byEmail);
    EXPECT_EQ(codeRefusalText(authRefusal(c.code), false), c.byApp);
  }
  EXPECT_EQ(resendLabel(42, false), "Resend in 42s");
  EXPECT_EQ(resendLabel(0, true), "Sending\u2026");
  EXPECT_EQ(resendLabel(0, false), "Send a new code");
  EXPECT_EQ(sendAgainLabel(0, true), "Sending\u2026");
  EXPECT_EQ(sendAgainLabel(7, false), "Send again in 7s");
  EXPECT_EQ(sendAgainLabel(0, false), "Send again");
  EXPECT_EQ(verifyEmailMessage("a@b.test", std::nullopt), "We sent a 6-digit code to a@b.test.");
  EXPECT_EQ(verifyEmailMessage("a@b.test", "buy"),
            "We sent a 6-digit code to a@b.test. Confirming it lets you buy.");
}

TEST(AuthCooldown, CountsDownOnceASecondAndStartsAfresh) {
  VirtualClock clock;
  std::vector<int> seen;
  Cooldown cooldown([&] { seen.push_back(cooldown.left()); }, clock);
  cooldown.start();
  EXPECT_EQ(cooldown.left(), 60);
  clock.advance(59s);
  EXPECT_EQ(cooldown.left(), 1);
  EXPECT_TRUE(cooldown.running());
  clock.advance(1s);
  EXPECT_EQ(cooldown.left(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_EQ(seen.size(), 61u);
  EXPECT_EQ(seen.front(), 60);
  EXPECT_EQ(seen.back(), 0);

  cooldown.start();
  clock.advance(30s);
  cooldown.start();  // a new send starts again at 60
  clock.advance(30s);
  EXPECT_EQ(cooldown.left(), 30);
  cooldown.stop();
  EXPECT_EQ(cooldown.left(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zelvo::auth
