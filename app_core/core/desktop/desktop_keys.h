#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/api/gateway/stream_input.h"
#include "core/input/key_event.h"

namespace zelvo {

// What the viewer does itself with a key, in this order.
enum class AppKeyIntent {
  dismiss,
  toggleFullscreen,
  pasteText,
  copyFromDevice,
  cutFromDevice,
  toggleControls,
  rotate,
  screenshot,
  toggleSound,
  showShortcuts,
};

// The route of one key: ignored (left to the app's shortcuts), answered by the viewer, or sent to the phone.
struct KeyAction {
  enum class Kind { ignored, forApp, toDevice };
  Kind kind = Kind::ignored;
  std::optional<AppKeyIntent> intent;     // forApp
  std::optional<api::StreamInput> input;  // toDevice

  static KeyAction ignored() { return {}; }
  static KeyAction forApp(AppKeyIntent intent) { return {Kind::forApp, intent, std::nullopt}; }
  static KeyAction toDevice(api::StreamInput input) { return {Kind::toDevice, std::nullopt, std::move(input)}; }
  bool operator==(const KeyAction&) const = default;
};

// The phone viewer's keys: how each host key press is routed, and the chords the shortcuts list shows.
class DesktopKeys {
 public:
  DesktopKeys() = delete;

  // Routes a key event with the keys held at its time. Alt is not looked at.
  static KeyAction actionFor(const input::KeyEvent& event, const input::PressedKeys& pressed);

  // The chord that rotates the phone; a new list on every call.
  static std::vector<std::string> rotateKeys() { return {"Ctrl", "Shift", "R"}; }
};

}  // namespace zelvo
