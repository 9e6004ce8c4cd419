/*
 * A cloud phone's state and remaining time are turned into words, and each table pins the exact
 * text. A row starts from a running phone made by phoneWith and changes just the fields it is
 * about. The same phones then go through the state word, the time labels, the full sentences and
 * finally the strip that draws the time label. The current time is passed in as a fixed instant,
 * so the hours and minutes left come out the same on each run.
 */
#include "core/models/device_words.h"

#include <gtest/gtest.h>

#include "core/theme/phone_signs.h"

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;
using Text = std::optional<std::string>;

const Instant kWordsNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 4} + 12h;

// A running own phone renewing itself in `days` whole days (a day left means the renewal lies that far ahead).
CloudPhone phoneWith(std::int64_t days, Instant::duration beyond = 0s) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.status = DeviceStatus::online;
  phone.daysLeft = days;
  // The day count and the renewal time are set together so that they agree. The extra duration
  // shifts the renewal alone: zero days plus 5h leaves the day count at 0 with five hours to go,
  // and -1s puts the renewal just in the past.
  phone.renews = kWordsNow + std::chrono::days(days) + beyond;
  return phone;
}

TEST(DeviceWords, StateWordOfEachCondition) {
  struct Case {
    const char* what;
    CloudPhone phone;
    std::string word;
    std::string withoutPercent;
  };
  // Each call changes a fresh phone with three days left, so nothing set for one row reaches the
  // next.
  auto with = [](auto change) {
    CloudPhone phone = phoneWith(3);
    change(phone);
    return phone;
  };
  // A phone restored from a snapshot reads "Checking" whatever status it stores, and a running
  // operation is named before the online status. Setup progress is a fraction, so 0.42 shows as
  // 42%, while the operation's percent is already whole, so 7 shows as 7%. Starting and restarting
  // drop their percent. A suspension reads "Not paid" when the wallet owes, and "Suspended" when
  // no reason is set.
  const Case cases[] = {
      {"checked, whatever it stores", with([](CloudPhone& p) { p.fromSnapshot = true; p.status = DeviceStatus::provisioning; }),
       "Checking", "Checking"},
      {"setting up at 42 %", with([](CloudPhone& p) { p.status = DeviceStatus::provisioning; p.provisionProgress = 0.42; }),
       "Setting up 42%", "Setting up"},
      {"setting up, settling", with([](CloudPhone& p) { p.status = DeviceStatus::provisioning; p.settling = true; }),
       "Setting up", "Setting up"},
      {"moving at 7 %", with([](CloudPhone& p) { p.operation = "migrating"; p.operationPercent = 7; }), "Moving 7%",
       "Moving"},
      {"starting with a percent", with([](CloudPhone& p) { p.operation = "starting"; p.operationPercent = 30; }),
       "Starting", "Starting"},
      {"restarting with a percent", with([](CloudPhone& p) { p.operation = "restarting"; p.operationPercent = 30; }),
       "Restarting", "Restarting"},
      {"upgrading without an operation", with([](CloudPhone& p) { p.status = DeviceStatus::upgrading; }), "Upgrading",
       "Upgrading"},
      {"running", phoneWith(3), "Running", "Running"},
      {"stopped", with([](CloudPhone& p) { p.status = DeviceStatus::offline; }), "Stopped", "Stopped"},
      {"maintenance", with([](CloudPhone& p) { p.status = DeviceStatus::maintenance; }), "Maintenance", "Maintenance"},
      {"not paid", with([](CloudPhone& p) { p.status = DeviceStatus::suspended; p.suspensionReason = SuspensionReason::walletOwing; }),
       "Not paid", "Not paid"},
      {"suspended", with([](CloudPhone& p) { p.status = DeviceStatus::suspended; }), "Suspended", "Suspended"},
      {"expired", with([](CloudPhone& p) { p.status = DeviceStatus::expired; }), "Expired", "Expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag decides whether a percent may follow the word. Rows without a percent expect the
    // same word both times.
    EXPECT_EQ(deviceStateWord(c.phone, true, kWordsNow), c.word);
    EXPECT_EQ(deviceStateWord(c.phone, false, kWordsNow), c.withoutPercent);
  }
}

TEST(DeviceWords, TimeLeftAtEachUnitBoundary) {
  struct Case {
    const char* what;
    CloudPhone phone;
    Text code, shortLabel, longLabel;
  };
  // The phone is taken by value, so each row can begin with a different time left and alter its
  // own copy.
  auto with = [](CloudPhone phone, auto change) {
    change(phone);
    return phone;
  };
  // The largest unit that fits is used and rounded down: 5h 30min gives 5 hours, and 59min 59s
  // gives 59 minutes. Below a minute the answer goes up to one, so 20 seconds never reads as zero.
  // The last rows have no label at all: the renewal has passed, or the stored three days cannot be
  // shown in that state.
  const Case cases[] = {
      {"one whole day", phoneWith(1), "1d", "1d left", "1 day left"},
      {"two whole days", phoneWith(2), "2d", "2d left", "2 days left"},
      {"one hour exactly", phoneWith(0, 1h), "1h", "1h left", "1 hour left"},
      {"five and a half hours", phoneWith(0, 5h + 30min), "5h", "5h left", "5 hours left"},
      {"just under an hour", phoneWith(0, 59min + 59s), "59m", "59m left", "59 minutes left"},
      {"twenty seconds", phoneWith(0, 20s), "1m", "1m left", "1 minute left"},
      {"renewal passed", phoneWith(0, -1s), std::nullopt, std::nullopt, std::nullopt},
      {"checked with three days stored", with(phoneWith(3), [](CloudPhone& p) { p.fromSnapshot = true; }),
       std::nullopt, std::nullopt, std::nullopt},
      {"renewal date not loaded", with(phoneWith(3), [](CloudPhone& p) { p.listed = true; }), std::nullopt,
       std::nullopt, std::nullopt},
      {"being set up", with(phoneWith(3), [](CloudPhone& p) { p.status = DeviceStatus::provisioning; }),
       std::nullopt, std::nullopt, std::nullopt},
      {"expired", with(phoneWith(3), [](CloudPhone& p) { p.status = DeviceStatus::expired; }), std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three forms must agree on the number and on whether there is anything to show, since
    // they differ only in wording.
    EXPECT_EQ(deviceTimeLeft(c.phone, kWordsNow), c.code);
    EXPECT_EQ(deviceTimeLeftLabel(c.phone, TimeLabelForm::shortForm, kWordsNow), c.shortLabel);
    EXPECT_EQ(deviceTimeLeftLabel(c.phone, TimeLabelForm::longForm, kWordsNow), c.longLabel);
  }
}

// The status sentence joins the state word and the time sentence with a full stop, and is the
// state word alone when there is no time to tell.
TEST(DeviceWords, TimeAndStatusSentences) {
  struct Case {
    const char* what;
    CloudPhone phone;
    Text sentence;
    std::string status;
  };
  auto with = [](CloudPhone phone, auto change) {
    change(phone);
    return phone;
  };
  // Turning off auto-renew changes "Renews" to "Ends" on an own phone, but a shared phone keeps
  // its share wording either way. Expiry is itself the time sentence, so it is not said twice. A
  // snapshot of an expired phone still says so after "Checking", whereas stored days are held back
  // until the check is done.
  const Case cases[] = {
      {"own, renewing", phoneWith(3), "Renews automatically in 3 days", "Running. Renews automatically in 3 days"},
      {"own, auto-renew off", with(phoneWith(0, 5h), [](CloudPhone& p) { p.autoRenew = false; }),
       "Ends in 5 hours. Auto-renew is off", "Running. Ends in 5 hours. Auto-renew is off"},
      {"shared, renewing", with(phoneWith(3), [](CloudPhone& p) { p.sharedFrom = SharedFrom{}; }),
       "3 days left on this share", "Running. 3 days left on this share"},
      {"shared, not renewing", with(phoneWith(1), [](CloudPhone& p) { p.sharedFrom = SharedFrom{}; p.autoRenew = false; }),
       "1 day left on this share", "Running. 1 day left on this share"},
      {"expired says it once", with(phoneWith(0), [](CloudPhone& p) { p.status = DeviceStatus::expired; }), "Expired",
       "Expired"},
      {"checked copy of an expired phone",
       with(phoneWith(0), [](CloudPhone& p) { p.status = DeviceStatus::expired; p.fromSnapshot = true; }), "Expired",
       "Checking. Expired"},
      {"checked copy with days stored", with(phoneWith(3), [](CloudPhone& p) { p.fromSnapshot = true; }),
       std::nullopt, "Checking"},
      {"setting up", with(phoneWith(3), [](CloudPhone& p) { p.status = DeviceStatus::provisioning; p.provisionProgress = 0.42; }),
       std::nullopt, "Setting up 42%"},
      {"renewal passed", phoneWith(0, -1min), std::nullopt, "Running"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(deviceTimeSentence(c.phone, kWordsNow), c.sentence);
    EXPECT_EQ(deviceStatusSentence(c.phone, kWordsNow), c.status);
  }
}

TEST(DeviceWords, TimeStripLookFollowsTheLabelAndExpiry) {
  using theme::TimeStripLook;
  // With no time label there is no look either, so the caller gets an empty optional instead of a
  // strip with empty text.
  EXPECT_FALSE(theme::timeStripLookOf(phoneWith(0, -1s), TimeLabelForm::shortForm, kWordsNow));
  CloudPhone notLoaded = phoneWith(3);
  notLoaded.listed = true;
  EXPECT_FALSE(theme::timeStripLookOf(notLoaded, TimeLabelForm::longForm, kWordsNow)) << "no strip, no space";

  const auto soon = theme::timeStripLookOf(phoneWith(2), TimeLabelForm::shortForm, kWordsNow);
  // This must stop the test on failure, because the lines below read through the optional.
  ASSERT_TRUE(soon);
  EXPECT_EQ(soon->label, "2d left");
  // The label form sets the size of the strip: 17 high with text of 9 for the short form, 22 high
  // with 10.5 for the long one.
  EXPECT_EQ(soon->height, 17);
  EXPECT_EQ(soon->text.size, 9);
  EXPECT_EQ(soon->text.lineHeight(), 9);
  EXPECT_EQ(soon->text.weight, 600);
  // This OpenType feature gives all digits the same width, so the label does not shift as the
  // number changes.
  EXPECT_TRUE(soon->text.hasFeature("tnum"));
  EXPECT_EQ(soon->text.color, TimeStripLook::soonColor);

  // Two days are soon and four are not. The change of colour lies between them, and the case of
  // three days is left open here.
  const auto later = theme::timeStripLookOf(phoneWith(4), TimeLabelForm::longForm, kWordsNow);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->label, "4 days left");
  EXPECT_EQ(later->height, 22);
  EXPECT_EQ(later->text.size, 10.5);
  EXPECT_EQ(later->text.color, TimeStripLook::plainColor);
  EXPECT_EQ(theme::timeStripLookOf(phoneWith(0, 3h), TimeLabelForm::shortForm, kWordsNow)->text.color,
            TimeStripLook::soonColor)
      << "hours left are soon";
}

}  // namespace
}  // namespace zelvo::models
