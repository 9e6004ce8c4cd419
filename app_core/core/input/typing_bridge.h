#pragma once

#include <functional>
#include <string>

namespace zelvo::input {

// What a text field holds: its text in characters (code points), the selection's base and extent as character
// offsets (-1 when the selection is invalid) and whether an input method is composing.
struct FieldValue {
  std::u32string text;
  int base = -1;
  int extent = -1;
  bool composing = false;

  bool selectionValid() const { return base >= 0 && extent >= 0; }
  bool collapsed() const { return base == extent; }
};

// Mirrors a hidden host text field into key and text messages for the phone. The field starts as padding on both
// sides of the cursor, so a backspace or a forward delete on an "empty" field still changes something to read.
// Plain text only until the gateway answers the keyboard sync: other characters are dropped and reported once each
// edit. Main thread only; no GTK.
class TypingBridge {
 public:
  static constexpr char32_t kPad = U'\u200B';
  static constexpr std::size_t kPadLength = 32;
  // Below this on either side of the cursor, or above the whole, the field is put back to `fresh`.
  static constexpr std::size_t kResetSide = 8;
  static constexpr std::size_t kResetWhole = 304;

  static const std::u32string& padding();
  // Padding + padding with the cursor collapsed between them.
  static FieldValue fresh();
  // The class [A-Za-z0-9 .,:;@_/+-].
  static bool sendable(char32_t c);

  TypingBridge();

  // Every change of the field's value.
  void edit(const FieldValue& value);
  // The text before the cursor became `now`.
  void update(const std::u32string& now);
  void reset();
  // Fewer than 8 characters remain on a side, or more than 304 are held.
  bool needsReset() const;

  const std::u32string& before() const { return before_; }
  const std::u32string& after() const { return after_; }
  bool selectionLost() const { return selectionLost_; }

  // Cleared by the gateway's answer to the keyboard sync; from then on every character is typed.
  bool plainOnly = true;
  std::function<void(const std::string& text)> onText;
  std::function<void(const std::string& key)> onKey;
  std::function<void(const std::string& dropped)> onDropped;
  // Offered a typed text holding a line break; true when it went whole.
  std::function<bool(const std::string& text)> onWholePaste;

 private:
  void moveTo(const FieldValue& value);
  void retype(const std::u32string& old, const std::u32string& now);
  void send(const std::u32string& text);
  void key(const std::string& name, std::size_t times = 1);

  std::u32string before_;
  std::u32string after_;
  bool selectionLost_ = false;
};

std::string toUtf8(const std::u32string& text);
std::u32string toCodePoints(const std::string& text);

}  // namespace zelvo::input
