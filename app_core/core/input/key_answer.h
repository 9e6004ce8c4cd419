#pragma once

#include <functional>

#include "core/desktop/desktop_keys.h"
#include "core/input/key_event.h"
#include "core/input/picture_touch.h"

namespace zelvo::input {

// What the viewer around the keys tells the router.
struct KeyAnswerHooks {
  // The side panel holds the focus: its fields and controls get the keys.
  std::function<bool()> sidePanelFocused;
  // The tour is shown: keys for the phone stay here, the viewer's own keys still act.
  std::function<bool()> touring;
  // Runs the viewer's action; false when the viewer has none (the key then goes on to the app's shortcuts).
  std::function<bool(AppKeyIntent)> runIntent;
};

// Applies the route of one key: true when the viewer handled it.
bool answerKey(const KeyEvent& event, const PressedKeys& pressed, const InputSend& send, const KeyAnswerHooks& hooks);

}  // namespace zelvo::input
