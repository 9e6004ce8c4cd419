#pragma once

#include <set>
#include <string>

namespace zelvo::input {

// The host's logical keys the viewer tells apart; every other key is `other`. Letters are named by their
// character on the active layout, whatever the case.
enum class LogicalKey {
  other,
  escape,
  f1,
  f11,
  enter,
  numpadEnter,
  backspace,
  del,
  tab,
  contextMenu,
  audioVolumeUp,
  audioVolumeDown,
  browserBack,
  browserHome,
  arrowUp,
  arrowDown,
  arrowLeft,
  arrowRight,
  pageUp,
  pageDown,
  home,
  end,
  keyA,
  keyB,
  keyC,
  keyH,
  keyK,
  keyM,
  keyR,
  keyS,
  keyV,
  keyX,
  slash,
  controlLeft,
  controlRight,
  control,  // either Ctrl, when the host does not say which
  metaLeft,
  metaRight,
  meta,
  shiftLeft,
  shiftRight,
  shift,
  altLeft,
  altRight,
  alt,
};

using PressedKeys = std::multiset<LogicalKey>;

enum class KeyPhase { down, repeat, up };

// One key event: the key, and the character it produced (UTF-8, empty when none), layout and Shift applied.
struct KeyEvent {
  KeyPhase phase = KeyPhase::down;
  LogicalKey key = LogicalKey::other;
  std::string character;
};

bool isControlHeld(const PressedKeys& pressed);
bool isMetaHeld(const PressedKeys& pressed);
bool isShiftHeld(const PressedKeys& pressed);

}  // namespace zelvo::input
