/*
 * Pins the wording of the short texts on the account pages and the gate screens, from security and
 * viewer summaries to update, date of birth, suspension and deletion messages. The tests pass
 * plain facts to functions and compare the returned string or empty optional, so no window or
 * service is needed. Where time matters it comes in from outside, through a virtual clock or an
 * instant with a time zone, which keeps the date cases fixed.
 */
#include "core/account/account_summaries.h"
#include "core/account/gate_words.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo::account {
namespace {

TEST(AccountSummaries, SecuritySummaryTable) {
  struct Case {
    SecurityFacts facts;
    const char* summary;
  };
  // Loading wins over the facts: the first case has an authenticator and two passkeys and still
  // shows neither. Otherwise the parts come in the order authenticator, email codes, passkeys, and
  // "Password only" is what remains when there is no part. Zero passkeys add none.
  const Case cases[] = {
      {{.loading = true, .authenticator = true, .passkeys = 2}, "Loading…"},
      {{}, "Password only"},
      {{.authenticator = true}, "Authenticator"},
      {{.emailCodes = true, .passkeys = 1}, "Email codes · 1 passkey"},
      {{.authenticator = true, .emailCodes = true, .passkeys = 2}, "Authenticator · Email codes · 2 passkeys"},
      {{.passkeys = 0}, "Password only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(securitySummary(c.facts), c.summary);
  }
}

TEST(AccountSummaries, ViewerSummaryTable) {
  using models::BackAction;
  using models::ControlStyle;
  struct Case {
    ControlStyle style;
    BackAction back;
    const char* summary;
  };
  const Case cases[] = {
      {ControlStyle::floating, BackAction::exit, "Floating button · Back leaves"},
      {ControlStyle::edgeTab, BackAction::controlsThenExit, "Edge tab · Back opens controls"},
      {ControlStyle::hidden, BackAction::exit, "Hidden · Back opens controls"},  // nothing else would show them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    // Starts from the default preferences and sets just the two fields the cases vary.
    models::Preferences preferences;
    preferences.controlStyle = c.style;
    preferences.backAction = c.back;
    EXPECT_EQ(viewerSummary(preferences), c.summary);
  }
}

TEST(AccountSummaries, SupportRepliesAndTheTopUpPage) {
  // Zero gives no line at all instead of one that says 0; the next two cases cover singular and
  // plural.
  EXPECT_EQ(supportRepliesLine(0), std::nullopt);
  EXPECT_EQ(supportRepliesLine(1), "1 reply waiting for you");
  EXPECT_EQ(supportRepliesLine(3), "3 replies waiting for you");
  EXPECT_EQ(rechargePageShown("https://zelvo.cloud"), "zelvo.cloud/recharge");
  EXPECT_EQ(rechargePageShown("https://www.zelvo.cloud/"), "zelvo.cloud/recharge");
  // The prefix counts only with its dot, so a host that merely starts with the three letters keeps
  // them.
  EXPECT_EQ(rechargePageShown("http://wwwx.example"), "wwwx.example/recharge");
}


// Sets the three fields these tests vary and leaves the rest of the release at its defaults.
models::AppRelease gateRelease(std::string minimum, std::optional<std::string> url, std::optional<std::string> message) {
  models::AppRelease release;
  release.minimum = std::move(minimum);
  release.url = std::move(url);
  release.message = std::move(message);
  return release;
}

TEST(GateWords, UpdateScreenTexts) {
  const std::string builtIn =
      "This version of Zelvo Cloud is too old to keep talking to the service. Updating takes a moment and everything "
      "is exactly where you left it.";
  EXPECT_EQ(updateMessage(std::nullopt), builtIn) << "no release known";
  // Three spaces count as no message, so a blank text from the service cannot leave the screen
  // without an explanation.
  EXPECT_EQ(updateMessage(gateRelease("", std::nullopt, "   ")), builtIn) << "a blank message";
  EXPECT_EQ(updateMessage(gateRelease("", std::nullopt, "Please update.")), "Please update.");

  EXPECT_EQ(updateWebsite(std::nullopt, "https://zelvo.cloud"), "https://zelvo.cloud/download");
  // A blank address falls back to the site's download page like a missing release does; a real one
  // is used with the blanks around it cut off.
  EXPECT_EQ(updateWebsite(gateRelease("", "  ", std::nullopt), "https://zelvo.cloud"), "https://zelvo.cloud/download");
  EXPECT_EQ(updateWebsite(gateRelease("", " https://dl.test/a.AppImage ", std::nullopt), "https://zelvo.cloud"),
            "https://dl.test/a.AppImage");

  EXPECT_EQ(updateFooter("1.13.39", std::nullopt), "You have 1.13.39");
  // A release with an empty minimum reads the same as no release: the second half of the line
  // appears only when there is a minimum to name.
  EXPECT_EQ(updateFooter("1.13.39", gateRelease("", std::nullopt, std::nullopt)), "You have 1.13.39");
  EXPECT_EQ(updateFooter("1.13.39", gateRelease("1.14.0", std::nullopt, std::nullopt)),
            "You have 1.13.39 · 1.14.0 is the minimum");
}

TEST(GateWords, UpdateButtonLabels) {
  struct Case {
    bool restarting;
    std::optional<double> progress;
    const char* label;
  };
  // Restarting goes before progress, so 0.5 does not show in the last case. A progress of 0.0
  // still counts as a download, unlike a missing one, and 0.999 makes 99.9 percent, shown as 99.
  const Case cases[] = {
      {false, std::nullopt, "Update Zelvo Cloud"},
      {false, 0.0, "Downloading (0%)"},
      {false, 0.999, "Downloading (99%)"},  // rounded down, never 100 before it is done
      {false, 1.0, "Downloading (100%)"},
      {true, 0.5, "Restarting…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(updateButtonLabel(c.restarting, c.progress), c.label);
  }
}

TEST(GateWords, DateOfBirthChecksAndRefusals) {
  // With the clock at noon on 15 December 2026, the limit of 13 years falls on 15 December 2013.
  // Someone born that day passes; someone born a day later is still 12 and is refused.
  const Instant noon = Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(12));
  VirtualClock clock(noon, 0);
  EXPECT_EQ(dateOfBirthProblem(std::nullopt, clock), "Enter your date of birth");
  EXPECT_EQ(dateOfBirthProblem(CivilTime{2013, 12, 15}, clock), std::nullopt) << "13 today";
  EXPECT_EQ(dateOfBirthProblem(CivilTime{2013, 12, 16}, clock), "You need to be 13 or older to use Zelvo Cloud.");

  // The three known codes have wording of their own and ignore the service's message, here "x".
  // Another code, such as the last one, shows that message unchanged.
  EXPECT_EQ(dateOfBirthRefusal("too_young", "x"), "You need to be 13 or older to use Zelvo Cloud.");
  EXPECT_EQ(dateOfBirthRefusal("invalid_date_of_birth", "x"), "That date of birth doesn't look right.");
  EXPECT_EQ(dateOfBirthRefusal("date_of_birth_locked", "x"),
            "Your date of birth is already set. Contact support to change it.");
  EXPECT_EQ(dateOfBirthRefusal("rate_limited", "Try later."), "Try later.");
}

TEST(GateWords, HeldAccountLines) {
  EXPECT_EQ(supportReplyNote(0), std::nullopt);
  // One reply gets a sentence without a number; the count appears only for several.
  EXPECT_EQ(supportReplyNote(1), "Support has replied");
  EXPECT_EQ(supportReplyNote(3), "3 conversations have a reply");
  // Three outcomes share one optional: true is still suspended, false is lifted, and no value
  // means the check brought no answer.
  EXPECT_EQ(supportCheckNote(true), "Still suspended. Support will reply here when that changes.");
  EXPECT_EQ(supportCheckNote(false), std::nullopt) << "lifted: the gate goes";
  EXPECT_EQ(supportCheckNote(std::nullopt), "Couldn't check just now. Try again in a moment.");

  // Without a known date the message falls back to the general period of 30 days and names no day.
  EXPECT_EQ(deletionPendingMessage(std::nullopt, TimeZone::utc()),
            "You asked for this account to be deleted. It is kept for 30 days from then, and is then deleted for good.");
  // Late on the 14th in UTC is already the 15th three hours east: the day is the person's own.
  const Instant lateEvening = Instant(std::chrono::sys_days(std::chrono::year(2027) / 1 / 14) + std::chrono::hours(22));
  EXPECT_EQ(deletionPendingMessage(lateEvening, TimeZone::utc()),
            "You asked for this account to be deleted. It will be deleted for good on Jan 14, 2027.");
  // The name follows the POSIX sign, where a minus lies east of UTC: 22:00 on the 14th plus three
  // hours is 01:00 on the 15th.
  EXPECT_EQ(deletionPendingMessage(lateEvening, *TimeZone::named("UTC-3")),
            "You asked for this account to be deleted. It will be deleted for good on Jan 15, 2027.");
}

}  // namespace
}  // namespace zelvo::account
