// The GTK-free rules of signing in, of registration and of six-digit codes: what a code entry keeps, when it
// completes, the order of the forms' checks, the refusal wordings and the resend cooldown on virtual time.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/auth/code_entry.h"
#include "core/auth/code_sheet_rules.h"
#include "core/auth/cooldown.h"
#include "core/auth/password_reset_rules.h"
#include "core/auth/registration_rules.h"
#include "core/auth/sign_in_rules.h"
#include "core/util/virtual_clock.h"

namespace zelvo::auth {
namespace {

using namespace std::chrono_literals;

// The message repeats the code, so an expectation can tell service text that was passed through
// from wording chosen by the rules. The status stays 400 throughout these tests, which leaves the
// code as the thing that decides.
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
  // The result is just the part to insert, not the whole new text. With "1234" present there is
  // room for two more, so "5x6-7" is reduced to 567 and then cut to 56.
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
  // A paste is judged without regard to what the entry already holds. Separators are dropped
  // before the cut at six, so "12-34 56 78" becomes 123456. A short run such as 123 is still
  // returned, whereas text without digits gives no value, which a caller can tell apart from a
  // code.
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
  // The argument is the length the entry starts with. Completion depends on growing to six from
  // fewer, so the object has to see each change, including the ones that shorten the text.
  CodeCompletion completion(0);
  std::vector<std::string> fired;
  // Stands in for the entry's change handler and records only the changes that completed a code.
  // Seven calls below lead to three completions.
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
  // Starting from a length of 6, the first look sees no growth, so a code restored into the entry
  // is not submitted by itself.
  EXPECT_EQ(started.changed("123456"), std::nullopt);
}

// There are six boxes, numbered 0 to 5, but a caret can stand in seven places. After the last
// digit it is at 6, which is held to box 5 so that the highlight stays on the row.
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
  // The address is checked before the password, so a form with both wrong reports one problem.
  // Blanks around the address are tolerated, but blanks in a password are characters like others
  // and count towards the eight.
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
  // A character outside the basic plane takes four bytes in UTF-8 and a surrogate pair in UTF-16,
  // hence 2. Counting bytes would give 4, counting characters 1.
  EXPECT_EQ(utf16Length("\xf0\x9f\x90\xa2"), 2u);
  EXPECT_EQ(utf16Length("\xff\xfe"), 2u);  // invalid bytes count one each
}

TEST(AuthSignInForm, RefusalsOfBothWaysIn) {
  struct Case {
    const char* code;
    SignInMessage password;
    std::optional<SignInMessage> google;
  };
  // The same code can land in different places. A wrong password marks the password field on one
  // way in, but goes to the form with the service's own text on the Google way, which has no such
  // field. Only the network row sets the third member. An empty optional means that the Google way
  // has no message to show for that code.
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
  // The flag says whether a new code can be sent. Where it cannot, the advice must not mention
  // sending or requesting one, so the expired and too-many-tries texts point to the authenticator
  // app's newest code instead. A code the rules don't know falls back to the service's text.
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
  // Seconds left put the countdown on the label; at zero the flag decides between the progress
  // text and the offer to send.
  EXPECT_EQ(resendLabel(42, false), "Resend in 42s");
  EXPECT_EQ(resendLabel(0, true), "Sending\u2026");
  EXPECT_EQ(resendLabel(0, false), "Send a new code");
  EXPECT_EQ(sendAgainLabel(0, true), "Sending\u2026");
  EXPECT_EQ(sendAgainLabel(7, false), "Send again in 7s");
  EXPECT_EQ(sendAgainLabel(0, false), "Send again");
  // The second sentence depends on the purpose and is dropped whole when there is none.
  EXPECT_EQ(verifyEmailMessage("a@b.test", std::nullopt), "We sent a 6-digit code to a@b.test.");
  EXPECT_EQ(verifyEmailMessage("a@b.test", "buy"),
            "We sent a 6-digit code to a@b.test. Confirming it lets you buy.");
}

TEST(AuthCooldown, CountsDownOnceASecondAndStartsAfresh) {
  VirtualClock clock;
  std::vector<int> seen;
  // The callback refers to the very object being constructed, which works because it first runs in
  // start(), after construction. The clock and the vector are declared earlier and so outlive the
  // cooldown that uses them.
  Cooldown cooldown([&] { seen.push_back(cooldown.left()); }, clock);
  cooldown.start();
  EXPECT_EQ(cooldown.left(), 60);
  clock.advance(59s);
  EXPECT_EQ(cooldown.left(), 1);
  EXPECT_TRUE(cooldown.running());
  clock.advance(1s);
  EXPECT_EQ(cooldown.left(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // One report comes from start() itself and one from each of the 60 ticks, so the values 60 down
  // to 0 make 61. No timer is left afterwards: the countdown ends itself without a call to stop().
  EXPECT_EQ(seen.size(), 61u);
  EXPECT_EQ(seen.front(), 60);
  EXPECT_EQ(seen.back(), 0);

  cooldown.start();
  clock.advance(30s);
  // The restart has to replace the running timer, not add a second one. Two timers would count
  // twice a second and reach 0 after the next 30 seconds instead of 30.
  cooldown.start();  // a new send starts again at 60
  clock.advance(30s);
  EXPECT_EQ(cooldown.left(), 30);
  cooldown.stop();
  EXPECT_EQ(cooldown.left(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}


using models::LegalDocument;

// 15 December 2026, noon UTC.
VirtualClock regClock() {
  // The fixed date anchors the age limit: someone born on 15 December 2013 turns thirteen on this
  // very day. Noon keeps the date the same in time zones less than twelve hours from UTC.
  return VirtualClock(Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(12)), 0);
}

// The optional separates documents that have not been loaded from a loaded list, and both states
// are passed to the rules below.
const std::optional<std::vector<LegalDocument>> kRegDocuments = std::vector<LegalDocument>{
    {"terms", "Terms of Service", "https://zelvo.cloud/terms"}, {"privacy", "Privacy Policy", "https://x/privacy"}};

TEST(RegistrationRules, ChecksRunInOrderAndStopAtTheFirst) {
  const VirtualClock clock = regClock();
  const std::set<std::string> all{"terms", "privacy"};
  const std::set<std::string> some{"terms"};
  const std::optional<std::vector<LegalDocument>> notLoaded;
  const std::string p8(8, 'a');
  const std::string p200(200, 'a');
  const std::string p201(201, 'a');
  // Seven characters outside the basic plane are fourteen UTF-16 units: long enough.
  const std::string emoji7 = "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600";
  // Documents and ticks are held by pointer, as the form itself takes them, so the locals above
  // must stay alive until the loop has ended.
  struct Case {
    const char* name;
    const std::optional<std::vector<LegalDocument>>* documents;
    const std::set<std::string>* agreed;
    std::optional<CivilTime> born;
    std::string email;
    std::string password;
    bool emailSignUp;
    std::optional<RegisterMessage> expected;
  };
  const CivilTime adult{1990, 3, 1};
  const CivilTime thirteenToday{2013, 12, 15};
  const CivilTime thirteenTomorrow{2013, 12, 16};
  // Failing rows for the ticks and the date leave later fields wrong as well, which proves that
  // checking stops at the first problem. The age limit includes the birthday: 15 December 2013
  // passes and the 16th fails. Signing up with Google skips the address, the password and an
  // absent date, but the ticks are still required and a date that was picked is still judged.
  const Case cases[] = {
      {"everything wrong: the ticks first", &kRegDocuments, &some, std::nullopt, "x", "", true,
       RegisterMessage{RegisterSpot::consent, kTickAll}},
      {"documents not loaded yet", &notLoaded, &all, adult, "a@b", p8, true,
       RegisterMessage{RegisterSpot::consent, kTickAll}},
      {"no date", &kRegDocuments, &all, std::nullopt, "x", "", true,
       RegisterMessage{RegisterSpot::dateOfBirth, kNoDateOfBirth}},
      {"too young by a day", &kRegDocuments, &all, thirteenTomorrow, "x", "", true,
       RegisterMessage{RegisterSpot::dateOfBirth, kTooYoung}},
      {"thirteen today", &kRegDocuments, &all, thirteenToday, "a@b", p8, true, std::nullopt},
      {"no @", &kRegDocuments, &all, adult, "ab", "", true, RegisterMessage{RegisterSpot::email, kBadEmail}},
      {"seven characters", &kRegDocuments, &all, adult, "a@b", "abcdefg", true,
       RegisterMessage{RegisterSpot::password, kShortPassword}},
      {"eight", &kRegDocuments, &all, adult, "a@b", p8, true, std::nullopt},
      {"two hundred", &kRegDocuments, &all, adult, "a@b", p200, true, std::nullopt},
      {"two hundred and one", &kRegDocuments, &all, adult, "a@b", p201, true,
       RegisterMessage{RegisterSpot::password, kLongPassword}},
      {"counted in UTF-16 units", &kRegDocuments, &all, adult, "a@b", emoji7, true, std::nullopt},
      {"Google: no date needed", &kRegDocuments, &all, std::nullopt, "", "", false, std::nullopt},
      {"Google: a picked date must still be old enough", &kRegDocuments, &all, thirteenTomorrow, "", "", false,
       RegisterMessage{RegisterSpot::dateOfBirth, kTooYoung}},
      {"Google: ticks still needed", &kRegDocuments, &some, std::nullopt, "", "", false,
       RegisterMessage{RegisterSpot::consent, kTickAll}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterForm form{c.documents, c.agreed, c.born, c.email, c.password};
    EXPECT_EQ(checkRegistration(form, c.emailSignUp, clock), c.expected);
  }
}

TEST(RegistrationRules, AnEmptyListIsNeverAllAgreed) {
  // A plain "all of them are ticked" test would be true for an empty list, and consent would then
  // be given to nothing. Both the empty and the unloaded list must refuse.
  EXPECT_FALSE(allAgreed(std::vector<LegalDocument>{}, {"terms"}));
  EXPECT_FALSE(allAgreed(std::nullopt, {"terms"}));
  // A ticked key no longer listed does not matter.
  EXPECT_TRUE(allAgreed(kRegDocuments, {"terms", "privacy", "refunds"}));
}

TEST(RegistrationRules, StrengthScores) {
  struct Case {
    const char* password;
    int score;
    const char* label;
  };
  // The scores fit one point each for eight characters, for having both upper and lower case, and
  // for a digit or listed symbol. "ABCDEFGH" earns only the length point because one case alone
  // gives nothing, "Ab-" gets two without the length, and "Abcdefg1" gets all three.
  const Case cases[] = {
      {"", 0, ""},
      {"abc", 0, ""},
      {"abcdefgh", 1, "Weak password"},
      {"Ab", 1, "Weak password"},
      {"1", 1, "Weak password"},
      {"abcdefg_", 2, "Good password"},
      {"Abcdefgh", 2, "Good password"},
      {"ABCDEFGH", 1, "Weak password"},
      {"Abcdefg1", 3, "Strong password"},
      {"Ab-", 2, "Good password"},
      {"Abcdefg\"", 3, "Strong password"},
      {"Abcdefg~", 2, "Good password"},  // "~" is not one of the listed symbols
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(passwordStrength(c.password), c.score);
    EXPECT_EQ(strengthLabel(c.score), c.label);
  }
}

TEST(RegistrationRules, RefusalsLandOnTheirFields) {
  struct Case {
    const char* code;
    const char* message;
    std::optional<RegisterMessage> emailWay;
    std::optional<RegisterMessage> googleWay;
  };
  const RegisterMessage young{RegisterSpot::dateOfBirth, kTooYoung};
  // Date problems go to the date field on both ways, since both can carry a date. Address and
  // password problems have no field on the Google way and fall to the form with the service's
  // text. A blank service message is replaced by fixed wording at the address field, while the
  // form shows it unchanged.
  const Case cases[] = {
      {"agreement_required", "Agree first.", std::nullopt, std::nullopt},
      {"too_young", "x", young, young},
      {"invalid_date_of_birth", "x", RegisterMessage{RegisterSpot::dateOfBirth, kOddDateOfBirth},
       RegisterMessage{RegisterSpot::dateOfBirth, kOddDateOfBirth}},
      {"date_of_birth_locked", "x", RegisterMessage{RegisterSpot::dateOfBirth, kDateOfBirthLocked},
       RegisterMessage{RegisterSpot::dateOfBirth, kDateOfBirthLocked}},
      {"email_taken", "x", RegisterMessage{RegisterSpot::email, kEmailTaken, true},
       RegisterMessage{RegisterSpot::form, "x"}},
      {"account_deletion_scheduled", "x", RegisterMessage{RegisterSpot::email, kEmailBeingDeleted, true},
       RegisterMessage{RegisterSpot::form, "x"}},
      {"invalid_email", "Not an address.", RegisterMessage{RegisterSpot::email, "Not an address."},
       RegisterMessage{RegisterSpot::form, "Not an address."}},
      {"disposable_email", "  ", RegisterMessage{RegisterSpot::email, kNotReal}, RegisterMessage{RegisterSpot::form, "  "}},
      {"password_too_long", "x", RegisterMessage{RegisterSpot::password, kLongPassword},
       RegisterMessage{RegisterSpot::form, "x"}},
      {"network", "No connection.", RegisterMessage{RegisterSpot::form, "No connection.", false, true},
       RegisterMessage{RegisterSpot::form, "No connection.", false, true}},
      {"rate_limited", "Slow down.", RegisterMessage{RegisterSpot::form, "Slow down."},
       RegisterMessage{RegisterSpot::form, "Slow down."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The message is given by the row instead of being built from the code, so that a blank one
    // can be tried too.
    const api::ApiException error(c.code, c.message, false, 400);
    EXPECT_EQ(registrationRefusal(error), c.emailWay);
    EXPECT_EQ(googleSignUpRefusal(error), c.googleWay);
  }
}

}  // namespace
}  // namespace zelvo::auth
