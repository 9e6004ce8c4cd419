// The GTK-free rules of the security page and its sheets: the password change's check order, the grouped
// authenticator key, the passkey texts, where a refused confirmation shows, and which step a stored prompt brings back.
#include <gtest/gtest.h>

#include <string>

#include "core/api/api_exception.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/pending_prompt.h"
#include "core/auth/security_rules.h"

namespace zelvo::auth {
namespace {

// Repeating the code in the message shows which refusals keep the service's text and which get
// their own wording.
api::ApiException securityRefusal(const std::string& code) {
  return api::ApiException(code, "Service says " + code + ".", false, 400);
}

TEST(SecurityRules, PasswordChangeChecksInOrderAndCountsUtf16Units) {
  const std::string eight(8, 'a');
  const std::string seven(7, 'a');
  const std::string twoHundred(200, 'b');
  const std::string twoHundredOne(201, 'b');
  // Four astral characters are eight units: enough, though only four characters.
  const std::string astral = "\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91";
  struct Case {
    const char* name;
    std::string current, next, again;
    std::optional<PasswordProblem> want;
  };
  // Length, reuse and mismatch are all reported at the repeated field; the current password's spot
  // is used when that one is empty. The first row breaks several rules at once and still reports
  // only the current password. In the last row a leading blank brings seven letters to eight
  // units, so trimming before the count would wrongly refuse it.
  const Case cases[] = {
      {"empty current comes first", "", "x", "y", PasswordProblem{PasswordSpot::current, "Enter your current password"}},
      {"seven is short", "old-password", seven, seven, PasswordProblem{PasswordSpot::again, "At least 8 characters"}},
      {"eight is enough", "old-password", eight, eight, std::nullopt},
      {"two hundred is allowed", "old-password", twoHundred, twoHundred, std::nullopt},
      {"two hundred and one is not", "old-password", twoHundredOne, twoHundredOne,
       PasswordProblem{PasswordSpot::again, "200 characters or fewer"}},
      {"the same password", eight, eight, eight,
       PasswordProblem{PasswordSpot::again, "Choose a password you haven't used here"}},
      {"the repeat differs", "old-password", eight, eight + "x",
       PasswordProblem{PasswordSpot::again, "The two new passwords don't match"}},
      {"astral characters count two", "old-password", astral, astral, std::nullopt},
      {"not trimmed", "old-password", " " + seven, " " + seven, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(checkPasswordChange(c.current, c.next, c.again), c.want) << c.name;

  // A refused current password returns to its own field with new wording. Another refusal, such as
  // a weak password, concerns the new one and keeps the service's text.
  EXPECT_EQ(passwordChangeRefusal(securityRefusal("invalid_credentials")),
            (PasswordProblem{PasswordSpot::current, "That isn't your current password"}));
  EXPECT_EQ(passwordChangeRefusal(securityRefusal("weak_password")),
            (PasswordProblem{PasswordSpot::again, "Service says weak_password."}));
}

TEST(SecurityRules, KeysAreGroupedByFour) {
  EXPECT_EQ(groupedKey(""), "");
  EXPECT_EQ(groupedKey("ABC"), "ABC");
  EXPECT_EQ(groupedKey("ABCD"), "ABCD");
  // Spaces go between groups and not after the last one: ten characters become 4, 4 and 2, and
  // exactly four get no space at all.
  EXPECT_EQ(groupedKey("ABCDEFGHIJ"), "ABCD EFGH IJ");
  EXPECT_EQ(groupedKey("JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"), "JBSW Y3DP EHPK 3PXP JBSW Y3DP EHPK 3PXP");
  // The accented letter is two bytes but counts as one character, so the first group is that
  // letter with B, C and D. The literal is split in two because B to E are hex digits and would
  // otherwise be read as part of the escape before them.
  EXPECT_EQ(groupedKey("\xC3\xA9" "BCDE"), "\xC3\xA9" "BCD E") << "a character is never cut in two";
  EXPECT_EQ(setupRefusalText(securityRefusal("invalid_code")), "That code isn't right. Try again");
  EXPECT_EQ(setupRefusalText(securityRefusal("rate_limited")), "Service says rate_limited.");
}

TEST(SecurityRules, PasskeyTexts) {
  // Dates are formatted in an explicit zone, so the expected days don't depend on the machine's
  // own.
  const TimeZone utc = TimeZone::utc();
  const api::ApiPasskey both(nlohmann::json{{"id", "a"},
                                            {"label", "Laptop"},
                                            {"created_at", "2026-03-07T10:00:00Z"},
                                            {"last_used_at", "2026-04-02T10:00:00Z"}});
  // This passkey has a name and no label, which exercises the fallback for the title. It also
  // lacks a creation time, so its detail starts with the last use and has no separator.
  const api::ApiPasskey named(nlohmann::json{{"id", "b"}, {"name", "Tablet"}, {"last_used_at", "2026-04-02T10:00:00Z"}});
  const api::ApiPasskey bare(nlohmann::json{{"id", "c"}});
  EXPECT_EQ(passkeyDetail(both, utc), "Added Mar 7 \u00b7 Last used Apr 2");
  EXPECT_EQ(passkeyDetail(named, utc), "Last used Apr 2");
  EXPECT_EQ(passkeyDetail(bare, utc), "Passkey");
  EXPECT_EQ(passkeyTitle(both), "Laptop");
  EXPECT_EQ(passkeyTitle(named), "Tablet");
  EXPECT_EQ(passkeyTitle(bare), "Passkey");
  EXPECT_EQ(passkeyRemovalTitle(both), "Remove Laptop?");
  // Without a label or name the question uses its own phrase; putting the fallback title into the
  // sentence would read "Remove Passkey?".
  EXPECT_EQ(passkeyRemovalTitle(bare), "Remove this passkey?");
}

TEST(SecurityRules, ReauthChecksAndRefusalsByFieldsShown) {
  // The two flags say which fields the sheet shows, and a hidden field is not checked. The
  // password comes first: with nothing typed and only two digits, the password is asked for. A
  // single blank counts as typed, so the service is left to judge it.
  struct Check {
    bool password, code;
    std::string typed, digits;
    std::optional<ReauthProblem> want;
  };
  const Check checks[] = {
      {true, false, "", "", ReauthProblem{ReauthSpot::password, "Enter your password"}},
      {true, true, "", "12", ReauthProblem{ReauthSpot::password, "Enter your password"}},
      {true, true, "pw", "12345", ReauthProblem{ReauthSpot::code, "Enter the 6-digit code"}},
      {false, true, "", "123456", std::nullopt},
      {false, false, "", "", std::nullopt},
      {true, false, " ", "", std::nullopt},
  };
  for (const Check& c : checks)
    EXPECT_EQ(checkReauth(c.password, c.code, c.typed, c.digits), c.want) << c.typed << "|" << c.digits;

  struct Refusal {
    const char* code;
    bool password, wantsCode;
    ReauthProblem want;
  };
  // Codes that name a field go to that field. Others, such as a lock or a busy server, go to the
  // password if it is shown, otherwise to the code. With neither shown, the password spot is the
  // fallback, so the result always has a spot.
  const Refusal refusals[] = {
      {"invalid_credentials", true, true, {ReauthSpot::password, "That isn't your password"}},
      {"invalid_code", true, true, {ReauthSpot::code, "That code didn't work"}},
      {"code_expired", false, true, {ReauthSpot::code, "That code didn't work"}},
      {"account_locked", true, false, {ReauthSpot::password, "Too many attempts. Try again in a few minutes"}},
      {"account_locked", false, true, {ReauthSpot::code, "Too many attempts. Try again in a few minutes"}},
      {"server_busy", true, true, {ReauthSpot::password, "Service says server_busy."}},
      {"server_busy", false, true, {ReauthSpot::code, "Service says server_busy."}},
      {"server_busy", false, false, {ReauthSpot::password, "Service says server_busy."}},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(reauthRefusal(securityRefusal(r.code), r.password, r.wantsCode), r.want) << r.code;
}

TEST(SecurityRules, ResumedPromptsByKind) {
  // The secret is absent unless given, which lets the same kind of prompt be tried with and
  // without one.
  auto prompt = [](std::string kind, std::optional<std::string> secret = std::nullopt) {
    api::PendingPrompt made;
    made.kind = std::move(kind);
    made.totpSecret = std::move(secret);
    return made;
  };
  EXPECT_EQ(securityResumeFor(prompt("email_2fa_on")), SecurityResume::emailCodesOn);
  EXPECT_EQ(securityResumeFor(prompt("email_2fa_off")), SecurityResume::emailCodesOff);
  EXPECT_EQ(securityResumeFor(prompt("verify_email")), SecurityResume::verifyEmail);
  // Resuming the authenticator setup depends on the stored secret as well as on the kind. Without
  // a secret the outcome is keep, unlike kinds that are not handled here, such as a sign-in prompt
  // or an unknown one, which give clear.
  EXPECT_EQ(securityResumeFor(prompt("totp_setup", "ABCD")), SecurityResume::totpSetup);
  EXPECT_EQ(securityResumeFor(prompt("totp_setup", "")), SecurityResume::keep);
  EXPECT_EQ(securityResumeFor(prompt("totp_setup")), SecurityResume::keep);
  EXPECT_EQ(securityResumeFor(prompt("login_2fa")), SecurityResume::clear);
  EXPECT_EQ(securityResumeFor(prompt("something_new")), SecurityResume::clear);
}

}  // namespace
}  // namespace zelvo::auth
