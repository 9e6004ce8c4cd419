/*
 * Keeps track of which phones are picked in a list and turns clicks into changes of that
 * selection. Clicks go through the same toggle, replace and clear steps that callers can use
 * directly, and those steps notify listeners. The anchor is set only by a toggle and outlives
 * clearing, so a later Shift range can still start from it.
 */
#include "core/devices/phone_selection.h"

#include <algorithm>
#include <unordered_set>

namespace zelvo::devices {

bool PhoneSelection::isChosen(const std::string& id) const {
  return std::find(chosen_.begin(), chosen_.end(), id) != chosen_.end();
}

void PhoneSelection::startChoosing() {
  if (choosing_) return;
  choosing_ = true;
  notifyListeners();
}

void PhoneSelection::stopChoosing() {
  // Both parts are needed: phones can be chosen without choosing mode, and the mode can be on with
  // nothing chosen.
  if (!choosing_ && chosen_.empty()) return;
  choosing_ = false;
  chosen_.clear();
  notifyListeners();
}

void PhoneSelection::toggle(const std::string& id) {
  auto at = std::find(chosen_.begin(), chosen_.end(), id);
  if (at != chosen_.end()) {
    chosen_.erase(at);
  } else {
    chosen_.push_back(id);
  }
  // The anchor moves even when the phone was just removed, so the next Shift range can start at a
  // phone that is not chosen.
  anchor_ = id;
  notifyListeners();
}

void PhoneSelection::replace(std::vector<std::string> ids) {
  // Duplicates would count a phone twice in "<n> selected" and in bulk requests.
  std::unordered_set<std::string> seen;
  std::erase_if(ids, [&](const std::string& id) { return !seen.insert(id).second; });
  // Order counts here: the same ids in another order are a change and notify listeners.
  if (ids == chosen_) return;
  chosen_ = std::move(ids);
  notifyListeners();
}

bool PhoneSelection::clear() {
  if (chosen_.empty()) return false;
  chosen_.clear();
  notifyListeners();
  return true;
}

ClickOutcome PhoneSelection::click(const std::string& id, const std::vector<std::string>& visible, ClickKeys keys) {
  // Tested before Shift, so Ctrl with Shift toggles, and in choosing mode Shift has no effect.
  if (choosing_ || keys.controlOrMeta) {
    toggle(id);
    return ClickOutcome::toggled;
  }
  if (keys.shift) {
    const std::string& from = anchor_.value_or(id);
    auto a = std::find(visible.begin(), visible.end(), from);
    auto b = std::find(visible.begin(), visible.end(), id);
    if (a == visible.end() || b == visible.end()) return ClickOutcome::nothing;
    // With a, b, c, d visible, anchor d and a click on b, the swap gives b to d, and `b + 1`
    // includes the far end. The anchor stays at d, so another Shift click measures from d again.
    if (b < a) std::swap(a, b);
    replace(std::vector<std::string>(a, b + 1));
    return ClickOutcome::ranged;
  }
  clear();
  return ClickOutcome::open;
}

bool PhoneSelection::secondaryClick(const std::string& id) {
  // A selection of just this phone does not count as several: it is emptied and the answer is
  // false.
  if (chosen_.size() > 1 && isChosen(id)) return true;
  clear();
  return false;
}

std::vector<std::string> PhoneSelection::dragIds(const std::string& id) const {
  return isChosen(id) ? chosen_ : std::vector<std::string>{};
}

}  // namespace zelvo::devices
