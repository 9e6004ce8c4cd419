// The hidden keyboard field mirrored into key and text messages: typing, deleting both ways, moving, retyping,
// the padding, plain-only drops and the reset thresholds.

#include "core/input/typing_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::input {
namespace {

// A text field as a user edits it: text in characters and a cursor; every change is told to the bridge.
class TypingField {
 public:
  // Each callback writes to one list with a prefix, so the order between texts, keys and drops is
  // checked as well. The callbacks capture this, so the field has to stay where it was built.
  TypingField() {
    bridge.onText = [this](const std::string& text) { sent.push_back("text:" + text); };
    bridge.onKey = [this](const std::string& key) { sent.push_back("key:" + key); };
    bridge.onDropped = [this](const std::string& text) { sent.push_back("dropped:" + text); };
    bridge.onWholePaste = [this](const std::string& text) {
      // Returning false refuses the paste, and the bridge then sends the lines one by one with
      // enter between them.
      if (!wholePastes) return false;
      sent.push_back("whole:" + text);
      return true;
    };
  }
  // The bridge is given the whole field after each change, not the change itself, and has to find
  // the difference. Base and extent are equal because this field has a plain cursor.
  void tell() { bridge.edit(FieldValue{.text = text, .base = cursor, .extent = cursor}); }
  void type(const std::string& utf8) {
    // The cursor counts characters, not bytes: "é😀" is six bytes in UTF-8 but moves it by 2.
    const std::u32string added = toCodePoints(utf8);
    text.insert(static_cast<std::size_t>(cursor), added);
    cursor += static_cast<int>(added.size());
    tell();
  }
  void backspace() {
    // The cursor steps back first, so the character before it is erased. It must be above 0, which
    // the padding provides on a fresh field.
    text.erase(static_cast<std::size_t>(--cursor), 1);
    tell();
  }
  void forwardDelete() {
    // Erases the character after the cursor, which stays in place; on a fresh field that character
    // is padding.
    text.erase(static_cast<std::size_t>(cursor), 1);
    tell();
  }
  void move(int by) {
    cursor += by;
    tell();
  }
  // An input method replaced the characters before the cursor.
  void replaceBefore(std::size_t count, const std::string& utf8) {
    // The removal is not told on its own. The bridge hears once, from type(), and so sees old and
    // new text as a single edit.
    cursor -= static_cast<int>(count);
    text.erase(static_cast<std::size_t>(cursor), count);
    type(utf8);
  }

  TypingBridge bridge;
  // Text and cursor start as the bridge's own fresh value, since any difference would be taken for
  // an edit. That is 64 characters with the cursor at 32, between two paddings.
  std::u32string text = TypingBridge::fresh().text;
  int cursor = TypingBridge::fresh().extent;
  // Read at the time of the call, so a case can switch it on before it types.
  bool wholePastes = false;
  std::vector<std::string> sent;
};

using Sent = std::vector<std::string>;

struct TypingCase {
  const char* name;
  std::function<void(TypingField&)> steps;
  Sent expected;
};

TEST(TypingBridgeTable, EditsBecomeKeysAndTexts) {
  // In the correction case "teh" becomes "the": the t is common, so two backspaces remove "eh" and
  // "he" is typed. Arrow keys are sent one for each character moved. A line break is not subject
  // to the plain-only rule, and a lone one is enter even where whole pastes are accepted.
  const std::vector<TypingCase> cases = {
      {"one message per typed character", [](TypingField& f) { f.type("a"), f.type("b"); }, {"text:a", "text:b"}},
      {"backspace after typing", [](TypingField& f) { f.type("ab"), f.backspace(); }, {"text:ab", "key:backspace"}},
      {"backspace on the fresh field eats padding yet still deletes on the phone",
       [](TypingField& f) { f.backspace(); }, {"key:backspace"}},
      {"forward delete at the cursor", [](TypingField& f) { f.forwardDelete(); }, {"key:112"}},
      {"two to the left, one back to the right",
       [](TypingField& f) { f.type("abc"), f.move(-2), f.move(1); }, {"text:abc", "key:21", "key:21", "key:22"}},
      {"typing in the middle goes at the phone's cursor",
       [](TypingField& f) { f.type("ac"), f.move(-1), f.type("b"); }, {"text:ac", "key:21", "text:b"}},
      {"an input method's correction retypes from the first difference",
       [](TypingField& f) { f.type("teh"), f.replaceBefore(3, "the"); },
       {"text:teh", "key:backspace", "key:backspace", "text:he"}},
      {"characters outside the plain class are dropped until keyboard sync",
       [](TypingField& f) { f.type("a!"), f.type("é"); }, {"text:a", "dropped:!", "dropped:é"}},
      {"after keyboard sync every character goes, a surrogate pair as one",
       [](TypingField& f) { f.bridge.plainOnly = false, f.type("é😀"); }, {"text:é😀"}},
      {"a typed line break without whole pastes: lines and enter",
       [](TypingField& f) { f.type("ab\ncd"); }, {"text:ab", "key:enter", "text:cd"}},
      {"CR LF is one break, an empty line only its enter",
       [](TypingField& f) { f.type("a\r\n\nb"); }, {"text:a", "key:enter", "key:enter", "text:b"}},
      {"a typed line break goes whole where the gateway pastes",
       [](TypingField& f) { f.wholePastes = true, f.type("ab\ncd"); }, {"whole:ab\ncd"}},
      {"a lone line break is the enter key", [](TypingField& f) { f.wholePastes = true, f.type("\n"); },
       {"key:enter"}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new field for each case, as the text, the cursor and plainOnly carry over between edits.
    TypingField field;
    c.steps(field);
    EXPECT_EQ(field.sent, c.expected);
  }
}

TEST(TypingBridgeSelection, ALostSelectionReanchorsWithoutArrowsAndCompositionWaits) {
  TypingField field;
  field.type("abc");
  field.bridge.edit(FieldValue{.text = field.text, .base = -1, .extent = -1});
  EXPECT_TRUE(field.bridge.selectionLost());
  // The first cursor after a lost selection is taken as the new position. It lies three to the
  // left, yet no arrow is sent, and "abc" now counts as text after the cursor.
  field.move(-3);
  EXPECT_FALSE(field.bridge.selectionLost());
  EXPECT_EQ(field.sent, Sent{"text:abc"});
  EXPECT_EQ(toUtf8(field.bridge.after()), "abc" + toUtf8(TypingBridge::padding()));

  // While an input method composes, and while a range is selected, the cursor is not followed.
  field.bridge.edit(FieldValue{.text = field.text, .base = 40, .extent = 40, .composing = true});
  // The cursor stood at 32. Neither the jump to 40 while composing nor this range from 30 to 34
  // may produce arrows.
  field.bridge.edit(FieldValue{.text = field.text, .base = 30, .extent = 34});
  EXPECT_EQ(field.sent, Sent{"text:abc"});
}

TEST(TypingBridgeReset, FewerThanEightOnASideOrMoreThan304InAllAskForAFreshField) {
  struct Case {
    const char* name;
    int move;
    int typed;
    bool reset;
  };
  // A fresh field has 32 characters on each side, so 24 steps leave 8 and 25 leave 7. Typing 240
  // gives 64 + 240 = 304, which is still allowed, and one more is not.
  const std::vector<Case> cases = {
      {"fresh", 0, 0, false},
      {"24 left keeps 8", -24, 0, false},
      {"25 left keeps 7", -25, 0, true},
      {"25 right keeps 7 after", 25, 0, true},
      {"240 typed hold 304", 0, 240, false},
      {"241 typed hold 305", 0, 241, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypingField field;
    if (c.move) field.move(c.move);
    if (c.typed) field.type(std::string(static_cast<std::size_t>(c.typed), 'x'));
    EXPECT_EQ(field.bridge.needsReset(), c.reset);
  }
  TypingField field;
  field.type("abc");
  // Typed text is forgotten along with the position: "abc" is gone and both sides are plain
  // padding again.
  field.bridge.reset();
  EXPECT_EQ(field.bridge.before(), TypingBridge::padding());
  EXPECT_EQ(field.bridge.after(), TypingBridge::padding());
  EXPECT_EQ(TypingBridge::fresh().text.size(), 64u);
}

}  // namespace
}  // namespace zelvo::input
