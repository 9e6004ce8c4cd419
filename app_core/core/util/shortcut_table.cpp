/*
 * Builds the list of key chords shown to the user and turns a chord's tokens into pieces to draw
 * or one line of text. The list is display data: nothing here binds a key, so a row changes what
 * is shown and not what a key does. The text form is made from the same pieces as the drawn form,
 * so the two agree on every "+" and "or".
 */
#include "core/util/shortcut_table.h"

#include "core/desktop/desktop_keys.h"
#include "core/desktop/global_shortcuts.h"

namespace zelvo {
namespace {

// Rows and chordPieces must share this exact token, since it is recognised by its text alone.
constexpr const char* kAlternative = "or";

ShortcutContext inTheApp() {
  const std::string reserved = GlobalShortcuts::reservedLabel();
  return {"In the app",
          {{"Go to",
            {{{"Ctrl", "1 \u2013 6"}, "Phones, Store, Wallet, Proxies, Learn, Support"},
             {{"Ctrl", "7"}, "Notifications"},
             {{"Ctrl", "Tab"}, "Next section"},
             {{"Ctrl", "Shift", "Tab"}, "Previous section"},
             {{"Alt", "Left"}, "Back to the last page"},
             {{"Ctrl", ","}, "Settings"}}},
           {"Phones",
            {{{"Ctrl", "F"}, "Search your phones"},
             {{reserved, "N"}, "Get a new phone"},
             {{"Ctrl", "R", kAlternative, "F5"}, "Refresh"},
             {{"Ctrl", "Shift", "O"}, "Open the phone in its own window"},
             {{reserved, "W"}, "Close the page on top"}}},
           {"Text and help",
            {{{"Right-click"}, "Copy, paste and select from a menu"},
             {{"Ctrl", "/", kAlternative, "F1"}, "This list"}}}}};
}

// With a phone open this context is shown alone, so it has no title and needs its own row for the
// list. Beside the app's context that row would repeat the one under "Text and help".
ShortcutContext withAPhoneOpen(bool phone) {
  ShortcutGroup window{"Window",
                       {{{"F11"}, "Full screen"},
                        {{"Ctrl", "K"}, "Show or hide the controls"},
                        {{"Esc"}, "Close a side panel, or leave the phone"}}};
  if (phone) window.rows.push_back({{"Ctrl", "/", kAlternative, "F1"}, "This list"});
  return {phone ? std::nullopt : std::optional<std::string>("With a phone open"),
          {{"Phone buttons",
            {{{"Ctrl", "B"}, "The phone's Back button"},
             {{"Ctrl", "H"}, "Home"},
             {{"Ctrl", "Tab"}, "Recent apps"},
             {{"Ctrl", "Up", kAlternative, "Ctrl", "Down"}, "Volume up or down"},
             {{"Ctrl", "M"}, "Sound on or off"},
             {DesktopKeys::rotateKeys(), "Rotate"},
             {{"Right-click"}, "Long press"}}},
           {"Text and screenshots",
            {{{"Ctrl", "C", kAlternative, "Ctrl", "X"}, "Copy or cut from the phone to this computer"},
             {{"Ctrl", "V"}, "Type what this computer copied"},
             {{"Ctrl", "A"}, "Select all in the phone's text field"},
             {{"Ctrl", "S"}, "Screenshot"}}},
           std::move(window)}};
}

}  // namespace

std::vector<ShortcutContext> shortcutContexts(bool phone) {
  if (phone) return {withAPhoneOpen(true)};
  return {inTheApp(), withAPhoneOpen(false)};
}

// joinNext is true only right after a key, so {"Ctrl", "Up", "or", "Ctrl", "Down"} becomes seven
// pieces: Ctrl, +, Up, or, Ctrl, +, Down.
std::vector<ChordPiece> chordPieces(const KeyChord& chord) {
  std::vector<ChordPiece> pieces;
  bool joinNext = false;
  for (const auto& token : chord) {
    if (token == kAlternative) {
      pieces.push_back({ChordPiece::Kind::alternative, token});
      joinNext = false;
      continue;
    }
    if (joinNext) pieces.push_back({ChordPiece::Kind::plus, "+"});
    pieces.push_back({ChordPiece::Kind::key, token});
    joinNext = true;
  }
  return pieces;
}

std::string chordText(const KeyChord& chord) {
  std::string text;
  for (const auto& piece : chordPieces(chord)) {
    if (!text.empty()) text += ' ';
    text += piece.text;
  }
  return text;
}

}  // namespace zelvo
