/*
 * Chooses what a phone's settings show for fingerprint unlock and words its state and activity
 * log. fingerprintSectionRow picks the row from the phone and the service's state, and
 * fingerprintUnlockValue gives the short value for that state. fingerprintActivityLine builds a
 * log line around the verb from fingerprintActivityVerb, adding the parts that the entry has. The
 * functions keep no state, and the current time and the zone are passed in.
 */
#include "core/devices/fingerprint_unlock_rules.h"

#include <string_view>
#include <vector>

#include "core/util/fmt.h"

namespace zelvo::devices {

using api::BiometricReason;

FingerprintSectionRow fingerprintSectionRow(const models::CloudPhone* phone,
                                            const std::optional<api::ApiBiometricState>& state) {
  if (!phone || !state || !state->available()) return FingerprintSectionRow::none;
  if (!phone->sharedFrom) return FingerprintSectionRow::unlock;
  // The owner's permission decides first: the service's own word alone does not open the row.
  if (phone->sharedFrom->allowBiometric && state->mayTouch()) return FingerprintSectionRow::confirmations;
  return FingerprintSectionRow::none;
}

std::string fingerprintUnlockValue(const api::ApiBiometricState& state) {
  // Being off outranks enrolment: a state that is enrolled but not enabled still reads "Off".
  if (!state.enabled()) return "Off";
  return state.enrolled() ? "On" : "Not set up";
}

std::string fingerprintActivityVerb(const api::ApiBiometricLogEntry& entry) {
  const std::string result = entry.result();
  // Only an approved entry is worded by its reason. An approved entry whose reason is none of
  // these three leaves the switch, finds no match in the table below and ends as "Tried", as does
  // any unknown result.
  if (result == "approved") {
    switch (entry.reason()) {
      case BiometricReason::enroll: return "Fingerprint added";
      case BiometricReason::lockscreen: return "Unlocked";
      case BiometricReason::app: return "Confirmed";
    }
  }
  static constexpr std::pair<std::string_view, std::string_view> kVerbs[] = {
      {"assertion_failed", "Confirmation failed"}, {"prompt_gone", "Phone stopped asking"},
      {"grant_refused", "Phone refused it"},       {"expired", "Too late"},
      {"not_allowed", "Not allowed"},              {"locked", "Blocked after failed tries"},
  };
  for (const auto& [code, verb] : kVerbs) {
    if (result == code) return std::string(verb);
  }
  return "Tried";
}

std::string fingerprintActivityLine(const api::ApiBiometricLogEntry& entry, Instant now, const TimeZone& zone) {
  std::vector<std::string> parts{fingerprintActivityVerb(entry)};
  if (entry.reason() == BiometricReason::app) parts.emplace_back("an app asked");
  // Empty labels and clients are skipped here, so the join below never leaves two separators side
  // by side.
  if (std::string label = entry.passkeyLabel(); !label.empty()) parts.push_back(std::move(label));
  if (std::string client = entry.client(); !client.empty()) parts.push_back(std::move(client));
  if (const std::optional<Instant> at = entry.at()) {
    const CivilTime when = zone.civil(*at);
    const CivilTime today = zone.civil(now);
    // Days are compared by calendar date in `zone`, not by elapsed time: an entry from 23:59 seen
    // at 00:01 already gets its date.
    const bool sameDay = when.year == today.year && when.month == today.month && when.day == today.day;
    parts.push_back(sameDay ? Fmt::clock(*at, zone) : Fmt::date(*at, zone) + ", " + Fmt::clock(*at, zone));
  }
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += " · ";
    line += part;
  }
  return line;
}

}  // namespace zelvo::devices
