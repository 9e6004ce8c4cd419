/*
 * Turns a phone into the short texts that its tile or row shows and that a screen reader speaks.
 * The time cell asks for the busy words first and falls back to the time left, while the row label
 * joins the state, time and sign texts and drops repeats. The caller passes `now`, so the texts of
 * one row agree when they are given the same instant.
 */
#include "core/devices/phone_cells.h"

#include "core/devices/visible_phones.h"
#include "core/models/device_words.h"
#include "core/models/phone_condition.h"
#include "core/theme/phone_signs.h"

namespace zelvo::devices {

using models::CloudPhone;
using models::PhoneCondition;

// The order of the pushes is the order of the signs, in the row label as well.
std::vector<PhoneSign> phoneSigns(const CloudPhone& phone, bool transferOffered) {
  std::vector<PhoneSign> signs;
  if (std::optional<std::string> shared = phone.shareDescription()) signs.push_back({SignKind::sharing, *shared});
  if (transferOffered) signs.push_back({SignKind::transfer, "Transfer offered"});
  if (theme::showsRenewSign(phone)) signs.push_back({SignKind::renew, "Renews automatically"});
  return signs;
}

std::optional<std::string> busyCellOf(const CloudPhone& phone, Instant now) {
  const PhoneCondition condition = models::conditionOf(phone, now);
  if (condition != PhoneCondition::starting && condition != PhoneCondition::restarting &&
      condition != PhoneCondition::settingUp && condition != PhoneCondition::working) {
    return std::nullopt;
  }
  std::string text = models::deviceStateWord(phone, false, now);
  const bool showsPercent = condition == PhoneCondition::settingUp || condition == PhoneCondition::working;
  // The percentage is added only for setting up and working, and only when the phone reports one;
  // starting and restarting show the bare word.
  if (showsPercent && phone.fillPercent()) text += ", " + std::to_string(*phone.fillPercent()) + "%";
  return text;
}

std::optional<TimeCell> timeCellOf(const CloudPhone& phone, Instant now) {
  // A busy phone says what it is doing while it lasts ("Starting", "Setting up, 42%"), even with days left: the
  // days are in its tooltip and come back once it settles.
  if (std::optional<std::string> busy = busyCellOf(phone, now)) {
    // The warning style stays off while the phone is busy, even if it expires soon. Without a time
    // sentence the tooltip is empty.
    return TimeCell{*busy, false, models::deviceTimeSentence(phone, now).value_or("")};
  }
  if (std::optional<std::string> label = models::deviceTimeLeftLabel(phone, models::TimeLabelForm::longForm, now)) {
    // Without a sentence the label serves as its own tooltip.
    return TimeCell{*label, phone.expiringSoon(now), models::deviceTimeSentence(phone, now).value_or(*label)};
  }
  return std::nullopt;
}

std::string rowLabel(const CloudPhone& phone, const std::vector<PhoneSign>& signs, Instant now) {
  std::vector<std::string> parts{phone.name};
  const std::string word = models::deviceStateWord(phone, true, now);
  parts.push_back(word);
  const std::optional<std::string> sentence = models::deviceTimeSentence(phone, now);
  // For some states the sentence can be the state word itself, which would otherwise be read out
  // twice.
  if (sentence && *sentence != word) parts.push_back(*sentence);
  const std::string sentenceLow = sentence ? lowerCased(*sentence) : std::string();
  for (const PhoneSign& sign : signs) {
    const std::string label = lowerCased(sign.label);
    // Both sides are in lower case, so a sentence containing "renews automatically" drops the sign
    // "Renews automatically". Without a sentence the search text is empty and every sign with a
    // label is added.
    if (sentenceLow.find(label) == std::string::npos) parts.push_back(label);
  }
  parts.push_back(phone.plan.name);
  parts.push_back(phone.region.name);
  std::string joined;
  for (const std::string& part : parts) {
    // Skipping empty parts, such as a plan without a name, avoids a doubled comma.
    if (part.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  return joined;
}

std::optional<std::string> sharedLabelOf(const CloudPhone& phone) {
  // A phone without `sharedFrom` gets no label.
  if (!phone.sharedFrom) return std::nullopt;
  return phone.sharedFrom->fromTransfer ? "kept after transfer" : "shared with you";
}

}  // namespace zelvo::devices
