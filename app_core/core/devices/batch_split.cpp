/*
 * Sorts the phones chosen for a bulk action into those that can take it and those that can't, and
 * words the outcome. batchSplit looks up each chosen id in the phone list and asks batchWhyNot
 * about it: no reason puts a copy of the phone in the included list, a reason puts it in the
 * left-out list. BatchSplit then builds its ids, sentences and button label from those two lists
 * alone. isBatchSelectable puts the same question for each action, so selecting and splitting
 * follow one set of rules. shareCalls stands apart and cuts a bulk share into calls within the
 * pair limit.
 */
#include "core/devices/batch_split.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace zelvo::devices {

using models::CloudPhone;
using models::DeviceStatus;

namespace {
constexpr std::size_t kPairsPerCall = 50;
}

// The first check that matches gives the reason, so the order decides the wording: a phone that is
// both provisioning and upgrading reads "still setting up", not "busy". A callback left unset in
// `facts` skips its check, so without `settled` each phone counts as settled.
std::optional<std::string> batchWhyNot(const CloudPhone& phone, BatchAction action, const BatchFacts& facts) {
  if (facts.settled && !facts.settled(phone)) return "still being checked";
  const DeviceStatus status = phone.status;
  const bool shared = phone.sharedFrom.has_value();
  const bool provisioning = status == DeviceStatus::provisioning;
  const bool transitional = status.isTransitional() || phone.upgrading;
  switch (action) {
    case BatchAction::renew:
      if (shared) return "shared with you";
      if (provisioning) return "still setting up";
      if (facts.changingTerm && facts.changingTerm(phone.id)) return "changing term";
      return std::nullopt;
    case BatchAction::powerOn:
      if (provisioning) return "still setting up";
      if (status == DeviceStatus::online || status == DeviceStatus::reconnecting) return "already on";
      if (transitional) return "busy";
      if (status == DeviceStatus::expired) return "expired";
      if (status == DeviceStatus::maintenance) return "in maintenance";
      // Suspension blocks power-on only when a reason is recorded; a suspended phone without one
      // falls through and may be powered on.
      if (status == DeviceStatus::suspended && phone.suspensionReason) return "not paid";
      return std::nullopt;
    case BatchAction::restart:
    case BatchAction::powerOff:
      if (provisioning) return "still setting up";
      if (transitional) return "busy";
      if (status != DeviceStatus::online) return "not running";
      return std::nullopt;
    case BatchAction::transfer:
    case BatchAction::share:
      if (shared) return "shared with you";
      if (provisioning) return "still setting up";
      if (action == BatchAction::transfer && phone.trial) return "on a free trial";
      return std::nullopt;
  }
  return std::nullopt;
}

bool isBatchSelectable(const CloudPhone& phone, const BatchFacts& facts) {
  return std::any_of(std::begin(kBatchActions), std::end(kBatchActions),
                     [&](BatchAction action) { return !batchWhyNot(phone, action, facts); });
}

std::vector<std::string> BatchSplit::ids() const {
  std::vector<std::string> out;
  for (const CloudPhone& phone : included_) out.push_back(phone.id);
  return out;
}

std::optional<std::string> BatchSplit::note() const {
  if (leftOut_.empty()) return std::nullopt;
  // A vector searched linearly keeps the reasons in the order they first appear, where a map would
  // sort them. Left-out reasons busy, expired, busy give "Left out: 2 busy, 1 expired."
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const auto& left : leftOut_) {
    const std::string& reason = left.second;
    auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == reason; });
    if (at == counts.end()) {
      counts.emplace_back(reason, 1);
    } else {
      ++at->second;
    }
  }
  std::string text = "Left out: ";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(counts[i].second) + " " + counts[i].first;
  }
  return text + ".";
}

std::optional<std::string> BatchSplit::why() const {
  if (leftOut_.empty()) return std::nullopt;
  if (leftOut_.size() > 2) return note();
  std::string text;
  for (const auto& [phone, reason] : leftOut_) {
    if (!text.empty()) text += " ";
    text += phone.name + " is " + reason + ".";
  }
  return text;
}

std::string BatchSplit::label(const std::string& verb) const {
  // The total counts what the split kept, so ids that were not in the phone list are in neither
  // number. With none of three phones able, "Restart" gives "Restart 0 of 3 phones".
  const std::size_t total = included_.size() + leftOut_.size();
  if (leftOut_.empty()) return verb + " " + phonesLabel(total);
  return verb + " " + std::to_string(included_.size()) + " of " + phonesLabel(total);
}

BatchSplit batchSplit(const std::vector<CloudPhone>& phones, BatchAction action, const std::vector<std::string>& ids,
                      const BatchFacts& facts) {
  std::vector<CloudPhone> included;
  std::vector<std::pair<CloudPhone, std::string>> leftOut;
  // Ids are taken as given, so one that is repeated lands in its list twice and counts twice in
  // the label.
  for (const std::string& id : ids) {
    auto found = std::find_if(phones.begin(), phones.end(), [&](const CloudPhone& phone) { return phone.id == id; });
    if (found == phones.end()) continue;
    if (std::optional<std::string> why = batchWhyNot(*found, action, facts)) {
      leftOut.emplace_back(*found, std::move(*why));
    } else {
      included.push_back(*found);
    }
  }
  return BatchSplit(std::move(included), std::move(leftOut));
}

std::string phonesLabel(std::size_t count) {
  return count == 1 ? std::string("1 phone") : std::to_string(count) + " phones";
}

std::optional<std::string> hiddenSentence(std::size_t hidden, std::size_t total) {
  if (hidden == 0) return std::nullopt;
  constexpr const char* kWhy = " by the search or filters.";
  if (total == 1) return std::string("It is hidden") + kWhy;
  return std::to_string(hidden) + (hidden == 1 ? " of them is hidden" : " of them are hidden") + kWhy;
}

std::vector<ShareCall> shareCalls(const std::vector<std::string>& phoneIds, const std::vector<std::string>& people) {
  if (phoneIds.empty() || people.empty()) return {};
  // The empty check above also keeps this division from dividing by zero. People per call are
  // fixed first, from 1 to 5, then phones fill what is left of the 50 pairs: 3 phones allow 16
  // people, cut to 5, with up to 10 phones a call; 12 phones give 4 people and 12 phones, 48
  // pairs; 60 phones give 0, raised to 1, and 50 phones a call.
  const std::size_t perCallPeople = std::clamp<std::size_t>(kPairsPerCall / phoneIds.size(), 1, 5);
  const std::size_t perCallPhones = std::min(kPairsPerCall, kPairsPerCall / perCallPeople);
  std::vector<ShareCall> calls;
  // Slices don't overlap, so each phone and person position meets in exactly one call. Seven
  // people and 20 phones make slices of 2 people, so four calls with all 20 phones in each.
  for (const auto& who : chunked(people, perCallPeople)) {
    for (const auto& which : chunked(phoneIds, perCallPhones)) calls.push_back({which, who});
  }
  return calls;
}

}  // namespace zelvo::devices
