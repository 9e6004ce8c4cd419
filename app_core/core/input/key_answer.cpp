/*
 * Routes one key event: the side panel is asked first, then the key goes to the phone, to the
 * viewer's own action, or back to the caller as unhandled. An unset hook counts as answering
 * false.
 */
#include "core/input/key_answer.h"

namespace zelvo::input {

bool answerKey(const KeyEvent& event, const PressedKeys& pressed, const InputSend& send, const KeyAnswerHooks& hooks) {
  if (hooks.sidePanelFocused && hooks.sidePanelFocused()) return false;
  const KeyAction action = DesktopKeys::actionFor(event, pressed);
  switch (action.kind) {
    case KeyAction::Kind::ignored:
      return false;
    case KeyAction::Kind::toDevice:
      if (hooks.touring && hooks.touring()) return false;
      send(*action.input);
      return true;
    case KeyAction::Kind::forApp:
      return hooks.runIntent && hooks.runIntent(*action.intent);
  }
  return false;
}

}  // namespace zelvo::input
