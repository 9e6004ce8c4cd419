/*
 * Tells whether Ctrl, Meta or Shift is held, from the set of pressed keys.
 */
#include "core/input/key_event.h"

namespace zelvo::input {
namespace {

// The side-less key counts too, since a host may not say which side was pressed. Holding both
// sides and releasing one still counts as held.
bool anyOf(const PressedKeys& pressed, LogicalKey left, LogicalKey right, LogicalKey either) {
  return pressed.contains(left) || pressed.contains(right) || pressed.contains(either);
}

}  // namespace

bool isControlHeld(const PressedKeys& pressed) {
  return anyOf(pressed, LogicalKey::controlLeft, LogicalKey::controlRight, LogicalKey::control);
}
bool isMetaHeld(const PressedKeys& pressed) {
  return anyOf(pressed, LogicalKey::metaLeft, LogicalKey::metaRight, LogicalKey::meta);
}
bool isShiftHeld(const PressedKeys& pressed) {
  return anyOf(pressed, LogicalKey::shiftLeft, LogicalKey::shiftRight, LogicalKey::shift);
}

}  // namespace zelvo::input
