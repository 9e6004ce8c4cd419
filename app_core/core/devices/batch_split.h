#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/cloud_phone.h"

namespace zelvo::devices {

// The actions on several phones at once, in the order they are tried.
enum class BatchAction { renew, powerOn, restart, powerOff, transfer, share };
inline constexpr BatchAction kBatchActions[] = {BatchAction::renew,    BatchAction::powerOn,  BatchAction::restart,
                                                BatchAction::powerOff, BatchAction::transfer, BatchAction::share};

// What a split reads of the app state beside the phone list.
struct BatchFacts {
  std::function<bool(const models::CloudPhone&)> settled;
  std::function<bool(const std::string& id)> changingTerm;
};

// Why the phone cannot take the action ("busy", "shared with you"), or none when it can.
std::optional<std::string> batchWhyNot(const models::CloudPhone& phone, BatchAction action, const BatchFacts& facts);
// Whether the phone can take at least one of the actions.
bool isBatchSelectable(const models::CloudPhone& phone, const BatchFacts& facts);

// The chosen phones split for one action: those that can take it and the others with their reasons, both in the
// order of the chosen ids.
class BatchSplit {
 public:
  BatchSplit(std::vector<models::CloudPhone> included,
             std::vector<std::pair<models::CloudPhone, std::string>> leftOut)
      : included_(std::move(included)), leftOut_(std::move(leftOut)) {}

  const std::vector<models::CloudPhone>& included() const { return included_; }
  const std::vector<std::pair<models::CloudPhone, std::string>>& leftOut() const { return leftOut_; }
  std::vector<std::string> ids() const;
  bool isEmpty() const { return included_.empty(); }
  // "Left out: 2 busy, 1 shared with you."; none when nothing is left out.
  std::optional<std::string> note() const;
  // Each left-out phone's name and reason ("Work is busy. Tester is not running."), or the note past two.
  std::optional<std::string> why() const;
  // "Restart 3 phones", or "Restart 2 of 3 phones" when some are left out.
  std::string label(const std::string& verb) const;

 private:
  std::vector<models::CloudPhone> included_;
  std::vector<std::pair<models::CloudPhone, std::string>> leftOut_;
};

// Splits the chosen ids over `phones` (the first phone of each id); ids not in the list are dropped.
BatchSplit batchSplit(const std::vector<models::CloudPhone>& phones, BatchAction action,
                      const std::vector<std::string>& ids, const BatchFacts& facts);

// "1 phone", else the count and " phones".
std::string phonesLabel(std::size_t count);
// What a bulk confirmation says of the `hidden` phones among the `total` it acts on that the phone list does not show
// now: "It is hidden by the search or filters.", "2 of them are hidden by the search or filters."; none for none.
std::optional<std::string> hiddenSentence(std::size_t hidden, std::size_t total);

// Consecutive slices of `size` items, the last one shorter; none for an empty list.
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& items, std::size_t size) {
  std::vector<std::vector<T>> slices;
  if (size == 0) return slices;
  for (std::size_t at = 0; at < items.size(); at += size) {
    slices.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(at),
                        items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), at + size)));
  }
  return slices;
}

// One service call of a bulk share: its phones and its people.
struct ShareCall {
  std::vector<std::string> phoneIds;
  std::vector<std::string> people;
  bool operator==(const ShareCall&) const = default;
};
// Every phone to every person, at most 50 (phone, person) pairs a call.
std::vector<ShareCall> shareCalls(const std::vector<std::string>& phoneIds, const std::vector<std::string>& people);

}  // namespace zelvo::devices
