/*
 * Turns one host key event into a single decision: the viewer acts on it, the phone gets it, or
 * nobody here takes it. The constant tables hold the mappings and actionFor tries them in a fixed
 * order, so the first match decides. Fixed viewer keys come first, then Ctrl or Meta chords, then
 * named keys and key codes, and last plain text. No state is kept between calls; the held
 * modifiers come in with each event.
 */
#include "core/desktop/desktop_keys.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace zelvo {
namespace {

using input::LogicalKey;

// Takes the table by reference to an array so that its length is deduced. The first matching row
// wins and nullptr means no row, which lets callers test and use the result in one if.
template <std::size_t N>
const char* lookUp(const std::pair<LogicalKey, const char*> (&table)[N], LogicalKey key) {
  for (const auto& [host, name] : table) {
    if (host == key) return name;
  }
  return nullptr;
}

// With Ctrl or Meta, sent without modifiers.
constexpr std::pair<LogicalKey, const char*> kButtons[] = {
    {LogicalKey::keyB, "back"},
    {LogicalKey::keyH, "home"},
    {LogicalKey::tab, "187"},
    {LogicalKey::arrowUp, "volume_up"},
    {LogicalKey::arrowDown, "volume_down"},
};

// With Ctrl or Meta, sent with "ctrl".
constexpr std::pair<LogicalKey, const char*> kWordKeys[] = {
    {LogicalKey::backspace, "backspace"},
    {LogicalKey::del, "112"},
    {LogicalKey::arrowLeft, "21"},
    {LogicalKey::arrowRight, "22"},
};

// Used only when neither Ctrl nor Meta is held. The browser's home key gives "home" here, while
// the Home key of the cursor block is found in kKeycodes as "122".
constexpr std::pair<LogicalKey, const char*> kNamed[] = {
    {LogicalKey::enter, "enter"},
    {LogicalKey::numpadEnter, "enter"},
    {LogicalKey::backspace, "backspace"},
    {LogicalKey::del, "delete"},
    {LogicalKey::tab, "tab"},
    {LogicalKey::contextMenu, "menu"},
    {LogicalKey::audioVolumeUp, "volume_up"},
    {LogicalKey::audioVolumeDown, "volume_down"},
    {LogicalKey::browserBack, "back"},
    {LogicalKey::browserHome, "home"},
};

// Android key codes, as decimal text.
constexpr std::pair<LogicalKey, const char*> kKeycodes[] = {
    {LogicalKey::arrowUp, "19"},    {LogicalKey::arrowDown, "20"}, {LogicalKey::arrowLeft, "21"},
    {LogicalKey::arrowRight, "22"}, {LogicalKey::pageUp, "92"},    {LogicalKey::pageDown, "93"},
    {LogicalKey::home, "122"},      {LogicalKey::end, "123"},
};

// Searched after the device chords. Shift is not looked at, so Ctrl+Shift+S also takes a
// screenshot; rotate is not listed because it does need Shift.
constexpr std::pair<LogicalKey, AppKeyIntent> kCommandIntents[] = {
    {LogicalKey::keyS, AppKeyIntent::screenshot},     {LogicalKey::keyM, AppKeyIntent::toggleSound},
    {LogicalKey::slash, AppKeyIntent::showShortcuts}, {LogicalKey::keyV, AppKeyIntent::pasteText},
    {LogicalKey::keyC, AppKeyIntent::copyFromDevice}, {LogicalKey::keyX, AppKeyIntent::cutFromDevice},
    {LogicalKey::keyK, AppKeyIntent::toggleControls},
};

// The character's first UTF-16 unit is a control character (below 32, or 127), or there is none.
bool isTypable(const std::string& character) {
  if (character.empty()) return false;
  // The length is passed so that decoding stays inside the string. GLib answers -1 for invalid
  // UTF-8 and -2 for a sequence cut short, and neither may go out as text.
  const gunichar first = g_utf8_get_char_validated(character.c_str(), static_cast<gssize>(character.size()));
  if (first == static_cast<gunichar>(-1) || first == static_cast<gunichar>(-2)) return false;
  // Only the first character is tested: "a" (97) passes, a carriage return (13) and delete (127)
  // do not.
  return first > 31 && first != 127;
}

}  // namespace

KeyAction DesktopKeys::actionFor(const input::KeyEvent& event, const input::PressedKeys& pressed) {
  // Releases are dropped first, so one press and its release give one action, not two.
  if (event.phase == input::KeyPhase::up) return KeyAction::ignored();
  // These keys are matched before the modifiers are read, so Ctrl+Escape dismisses just as Escape
  // does.
  switch (event.key) {
    case LogicalKey::escape:
      return KeyAction::forApp(AppKeyIntent::dismiss);
    case LogicalKey::f11:
      return KeyAction::forApp(AppKeyIntent::toggleFullscreen);
    case LogicalKey::f1:
      return KeyAction::forApp(AppKeyIntent::showShortcuts);
    default:
      break;
  }
  if (input::isControlHeld(pressed) || input::isMetaHeld(pressed)) {
    if (const char* name = lookUp(kButtons, event.key)) return KeyAction::toDevice(api::StreamInput::key(name));
    if (const char* name = lookUp(kWordKeys, event.key)) {
      return KeyAction::toDevice(api::StreamInput::key(name, {"ctrl"}));
    }
    if (event.key == LogicalKey::keyA) return KeyAction::toDevice(api::StreamInput::key("29", {"ctrl"}));
    // Without Shift, Ctrl+R finds no row below either and ends as ignored.
    if (event.key == LogicalKey::keyR && input::isShiftHeld(pressed)) return KeyAction::forApp(AppKeyIntent::rotate);
    for (const auto& [key, intent] : kCommandIntents) {
      if (key == event.key) return KeyAction::forApp(intent);
    }
    // Returning here keeps an unknown chord from falling through to the text step, where Ctrl+J
    // could type a "j" on the phone.
    return KeyAction::ignored();
  }
  if (const char* name = lookUp(kNamed, event.key)) return KeyAction::toDevice(api::StreamInput::key(name));
  if (const char* code = lookUp(kKeycodes, event.key)) return KeyAction::toDevice(api::StreamInput::key(code));
  if (isTypable(event.character)) return KeyAction::toDevice(api::StreamInput::text(event.character));
  return KeyAction::ignored();
}

}  // namespace zelvo
