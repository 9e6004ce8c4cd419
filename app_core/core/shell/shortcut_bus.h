#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/util/value_notifier.h"

namespace zelvo::shell {

// Key symbols as the toolkit names them (X keysyms), for the keys the app binds.
namespace keys {
inline constexpr std::uint32_t tab = 0xff09;
inline constexpr std::uint32_t leftTab = 0xfe20;  // Tab with Shift held
inline constexpr std::uint32_t escape = 0xff1b;
inline constexpr std::uint32_t left = 0xff51;
inline constexpr std::uint32_t right = 0xff53;
inline constexpr std::uint32_t f1 = 0xffbe;
inline constexpr std::uint32_t comma = 0x2c;
inline constexpr std::uint32_t slash = 0x2f;
constexpr std::uint32_t digit(int n) { return static_cast<std::uint32_t>('0' + n); }
constexpr std::uint32_t letter(char c) { return static_cast<std::uint32_t>(c); }  // lower case
}  // namespace keys

// One key press as the bus reads it.
struct KeyPress {
  std::uint32_t key = 0;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
};

// A key with the modifier keys it needs: each of Ctrl, Shift, Alt and Meta must be held exactly as given.
struct KeyActivator {
  std::uint32_t key = 0;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;

  bool accepts(const KeyPress& press) const;
  bool operator==(const KeyActivator&) const = default;
};

// Activators are told apart by identity: a shared constant bound by two owners is one binding.
using ActivatorRef = std::shared_ptr<const KeyActivator>;
ActivatorRef activator(KeyActivator keys);
// Ctrl and the key, with Shift when asked (no Alt, no Meta).
ActivatorRef control(std::uint32_t key, bool shift = false);
// A chord the app claims although the desktop may use it elsewhere: Ctrl and the key without Shift here.
ActivatorRef reserved(std::uint32_t key);
inline constexpr const char* kReservedLabel = "Ctrl";

// Bindings in order.
using BindingMap = std::vector<std::pair<ActivatorRef, std::function<void()>>>;

// The app-wide registry of key bindings by owner. Owners keep the position of their first publication; the
// revision goes up by one on every change (deferred to the end of the frame when one is being built).
class ShortcutBus {
 public:
  ShortcutBus() = default;
  ShortcutBus(const ShortcutBus&) = delete;
  ShortcutBus& operator=(const ShortcutBus&) = delete;

  // The process's bus.
  static ShortcutBus& app();

  // Replaces the owner's map (keeping its position) and bumps the revision.
  void publish(const void* owner, BindingMap map);
  // Removes the owner's map; bumps the revision only when there was one.
  void withdraw(const void* owner);
  bool publishes(const void* owner) const;

  // Every owner's bindings in order; the very same activator object bound twice is one entry, at the first
  // place, with the later action.
  BindingMap bindings() const;
  // Runs the first binding that accepts the press; false when none does.
  bool dispatch(const KeyPress& press) const;

  ValueNotifier<int>& revision() { return revision_; }

  // Answers true when a frame is being built and it will run the callback at the frame's end (never before
  // answering); false to bump at once.
  using FrameDeferral = std::function<bool(std::function<void()> afterFrame)>;
  void setFrameDeferral(FrameDeferral deferral) { deferral_ = std::move(deferral); }

 private:
  void bump();

  std::vector<std::pair<const void*, BindingMap>> owners_;
  ValueNotifier<int> revision_{0};
  FrameDeferral deferral_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Publishes a map of bindings on a bus under itself while it lives; an empty map withdraws.
class GlobalShortcuts {
 public:
  explicit GlobalShortcuts(ShortcutBus& bus = ShortcutBus::app()) : bus_(bus) {}
  GlobalShortcuts(ShortcutBus& bus, BindingMap map) : bus_(bus) { setMap(std::move(map)); }
  ~GlobalShortcuts() { bus_.withdraw(this); }
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  void setMap(BindingMap map);

 private:
  ShortcutBus& bus_;
};

}  // namespace zelvo::shell
