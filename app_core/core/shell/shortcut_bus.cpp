/*
 * Collects key bindings from many owners and runs the one that matches a key press. Owners publish
 * or withdraw whole maps, each change raising a revision that listeners can watch. A press is
 * matched against the merged maps in order of first publication, so the earliest match wins.
 */
#include "core/shell/shortcut_bus.h"

#include <algorithm>

namespace zelvo::shell {
namespace {

// Folds variants of a key together: Shift+Tab's own symbol becomes Tab, and 'W' (87) becomes 'w'
// (119), so Caps Lock does not break a chord.
std::uint32_t normalized(std::uint32_t key) {
  if (key == keys::leftTab) return keys::tab;
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  return key;
}

}  // namespace

bool KeyActivator::accepts(const KeyPress& press) const {
  // Modifiers must match exactly, so Ctrl+Shift+W does not trigger a binding for Ctrl+W.
  return normalized(press.key) == normalized(key) && press.control == control && press.shift == shift &&
         press.alt == alt && press.meta == meta;
}

// Every call makes a new object, so two activators with equal keys remain separate bindings.
ActivatorRef activator(KeyActivator keys) { return std::make_shared<const KeyActivator>(keys); }

ActivatorRef control(std::uint32_t key, bool shift) {
  return activator({.key = key, .control = true, .shift = shift});
}

ActivatorRef reserved(std::uint32_t key) { return control(key, false); }

ShortcutBus& ShortcutBus::app() {
  static ShortcutBus bus;
  return bus;
}

void ShortcutBus::publish(const void* owner, BindingMap map) {
  auto found = std::find_if(owners_.begin(), owners_.end(), [&](const auto& entry) { return entry.first == owner; });
  if (found != owners_.end()) {
    // Replaced in place, because an owner's position decides whose binding is tried first.
    found->second = std::move(map);
  } else {
    owners_.emplace_back(owner, std::move(map));
  }
  bump();
}

void ShortcutBus::withdraw(const void* owner) {
  auto found = std::find_if(owners_.begin(), owners_.end(), [&](const auto& entry) { return entry.first == owner; });
  if (found == owners_.end()) return;
  owners_.erase(found);
  bump();
}

bool ShortcutBus::publishes(const void* owner) const {
  return std::any_of(owners_.begin(), owners_.end(), [&](const auto& entry) { return entry.first == owner; });
}

BindingMap ShortcutBus::bindings() const {
  BindingMap merged;
  for (const auto& [owner, map] : owners_) {
    for (const auto& binding : map) {
      const auto& [keys, action] = binding;
      // This compares pointers, not keys. Equal chords from different objects both stay in the
      // list, and dispatch reaches the first.
      auto same = std::find_if(merged.begin(), merged.end(),
                               [&](const auto& entry) { return entry.first == binding.first; });
      if (same != merged.end()) {
        same->second = action;
      } else {
        merged.emplace_back(keys, action);
      }
    }
  }
  return merged;
}

bool ShortcutBus::dispatch(const KeyPress& press) const {
  for (const auto& [keys, action] : bindings()) {
    if (keys && keys->accepts(press)) {
      // The action may change the bus (a page it closes withdraws its map): it runs on its own copy.
      auto run = action;
      // A matching binding with an empty action still counts as handled.
      if (run) run();
      return true;
    }
  }
  return false;
}

void ShortcutBus::bump() {
  // A deferred callback may outlive the bus, so it checks the weak pointer before touching the
  // revision.
  auto raise = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    revision_.set(revision_.value() + 1);
  };
  // True means the deferral took the callback; raising it here too would count one change twice.
  if (deferral_ && deferral_(raise)) return;
  raise();
}

void GlobalShortcuts::setMap(BindingMap map) {
  if (map.empty()) {
    bus_.withdraw(this);
  } else {
    bus_.publish(this, std::move(map));
  }
}

}  // namespace zelvo::shell
