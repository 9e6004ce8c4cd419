#pragma once

#include <optional>
#include <string>

#include "core/util/value_notifier.h"

namespace zelvo {

// A range of code points [start, end) of a text.
struct TextRange {
  int start = 0;
  int end = 0;
  bool operator==(const TextRange&) const = default;
};

// What a text field edits: the UTF-8 text, the selection (a collapsed one is the caret) and the range an input
// method is still composing. Offsets count code points, as GTK's do.
struct TextEditValue {
  std::string text;
  TextRange selection;
  std::optional<TextRange> composing;

  bool operator==(const TextEditValue&) const = default;
};

// The text of a field, owned by whoever needs to read or set it; fields edit it and listen to it.
class TextController : public ValueNotifier<TextEditValue> {
 public:
  explicit TextController(std::string text = {});

  const std::string& text() const { return value().text; }
  // Replaces the text and puts the caret at its end.
  void setText(std::string text);
  void clear() { setText({}); }
};

}  // namespace zelvo
