/*
 * Turns a phone record and a moment into the short English texts for its condition and its
 * remaining time. The time texts rest on one calculation, timeLeftOf, which picks a single unit
 * and count or none, so they agree on when there is nothing to show. The status sentence joins the
 * state word and the time sentence, passing the same `now` to both so that they describe the same
 * moment.
 */
#include "core/models/device_words.h"

#include <algorithm>

#include "core/models/phone_condition.h"

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;

struct TimeLeft {
  std::int64_t count = 0;
  char unit = 'd';  // 'd', 'h' or 'm'
};

std::optional<TimeLeft> timeLeftOf(const CloudPhone& phone, Instant now) {
  if (phone.fromSnapshot || phone.listed) return std::nullopt;
  if (phone.status == DeviceStatus::provisioning || phone.status == DeviceStatus::expired) return std::nullopt;
  // The record's own day count wins over the exact span, so hours and minutes appear only when
  // daysLeft is below 1.
  if (phone.daysLeft >= 1) return TimeLeft{phone.daysLeft, 'd'};
  const auto span = phone.renews - now;
  if (span < Instant::duration::zero()) return std::nullopt;
  // The cast cuts off rather than rounds: 5 h 59 min gives 5 hours, and 59 min 59 s falls through
  // to 59 minutes.
  if (span >= 1h) return TimeLeft{std::chrono::duration_cast<std::chrono::hours>(span).count(), 'h'};
  // Under a minute still reads as a minute: "0m" would say it is over.
  return TimeLeft{std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::minutes>(span).count(), 1), 'm'};
}

std::string spanWords(TimeLeft left) {
  const char* unit = left.unit == 'd' ? "day" : left.unit == 'h' ? "hour" : "minute";
  return std::to_string(left.count) + " " + unit + (left.count == 1 ? "" : "s");
}

}  // namespace

std::string deviceStateWord(const CloudPhone& phone, bool percent, Instant now) {
  if (phone.fromSnapshot) return "Checking";
  const PhoneCondition condition = conditionOf(phone, now);
  switch (condition) {
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::settingUp:
    case PhoneCondition::working: {
      // With the same `now`, busyWordOf reaches the same condition and has a word for these four
      // cases.
      std::string word = busyWordOf(phone, now).value_or("Working");
      const bool measured = condition == PhoneCondition::settingUp || condition == PhoneCondition::working;
      if (percent && measured) {
        if (const auto fill = phone.fillPercent()) word += " " + std::to_string(*fill) + "%";
      }
      return word;
    }
    case PhoneCondition::online:
      return "Running";
    case PhoneCondition::offline:
      return "Stopped";
    case PhoneCondition::maintenance:
      return "Maintenance";
    case PhoneCondition::unpaid:
      return "Not paid";
    case PhoneCondition::suspended:
      return "Suspended";
    case PhoneCondition::expired:
      return "Expired";
  }
  return "Stopped";
}

std::optional<std::string> deviceTimeLeft(const CloudPhone& phone, Instant now) {
  const auto left = timeLeftOf(phone, now);
  if (!left) return std::nullopt;
  // `unit` is a char and is appended as a letter: 3 and 'd' give "3d".
  return std::to_string(left->count) + left->unit;
}

std::optional<std::string> deviceTimeLeftLabel(const CloudPhone& phone, TimeLabelForm form, Instant now) {
  const auto left = timeLeftOf(phone, now);
  if (!left) return std::nullopt;
  if (form == TimeLabelForm::shortForm) return std::to_string(left->count) + left->unit + " left";
  return spanWords(*left) + " left";
}

std::optional<std::string> deviceTimeSentence(const CloudPhone& phone, Instant now) {
  // This must come before timeLeftOf, which gives none for an expired phone and would leave it
  // without a sentence.
  if (phone.status == DeviceStatus::expired) return "Expired";
  const auto left = timeLeftOf(phone, now);
  if (!left) return std::nullopt;
  const std::string span = spanWords(*left);
  // A share is tested before auto-renew, so a shared phone with autoRenew set still speaks of the
  // share.
  if (phone.sharedFrom) return span + " left on this share";
  if (phone.autoRenew) return "Renews automatically in " + span;
  return "Ends in " + span + ". Auto-renew is off";
}

std::string deviceStatusSentence(const CloudPhone& phone, Instant now) {
  std::string word = deviceStateWord(phone, true, now);
  const auto sentence = deviceTimeSentence(phone, now);
  // For an expired phone both texts can be "Expired", which is then said once. Otherwise they are
  // joined, as in "Running. Ends in 5 hours. Auto-renew is off".
  if (!sentence || *sentence == word) return word;
  return word + ". " + *sentence;
}

}  // namespace zelvo::models
