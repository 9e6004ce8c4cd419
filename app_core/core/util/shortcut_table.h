#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvo {

// A chord is a list of display tokens: key names, and "or" between alternative chords. The "+" between keys is
// drawn, never stored.
using KeyChord = std::vector<std::string>;

struct ShortcutRow {
  KeyChord chord;
  std::string description;
  bool operator==(const ShortcutRow&) const = default;
};

struct ShortcutGroup {
  std::string title;
  std::vector<ShortcutRow> rows;
  bool operator==(const ShortcutGroup&) const = default;
};

struct ShortcutContext {
  std::optional<std::string> title;
  std::vector<ShortcutGroup> groups;
  bool operator==(const ShortcutContext&) const = default;
};

// Every key chord of the app grouped by where it works; with `phone` only those that work while a phone is open.
std::vector<ShortcutContext> shortcutContexts(bool phone);

// How one token of a chord is drawn: a key cap, the "+" joining two keys, or the "or" between alternatives.
struct ChordPiece {
  enum class Kind { key, plus, alternative };
  Kind kind;
  std::string text;
  bool operator==(const ChordPiece&) const = default;
};

// The pieces in drawing order: a "+" before every key that neither starts the chord nor follows "or".
std::vector<ChordPiece> chordPieces(const KeyChord& chord);
// The chord as one line of text, as it reads on screen: "Ctrl + Up or Ctrl + Down".
std::string chordText(const KeyChord& chord);

// Contexts stand side by side from this width of the dialog's body, when there is more than one.
inline constexpr double kShortcutColumnsMinWidth = 720;
inline constexpr double kShortcutColumnGap = 32;
inline bool shortcutColumnsSideBySide(double width, std::size_t contexts) {
  return contexts > 1 && width >= kShortcutColumnsMinWidth;
}

}  // namespace zelvo
