#pragma once

#include <string>
#include <string_view>

#include "core/text/text_controller.h"

namespace zelvo {

// The number of Unicode code points of a UTF-8 text; a character outside the basic plane counts once.
int runeLength(std::string_view text);
// The first `count` code points of a UTF-8 text (all of it when it is shorter).
std::string_view runePrefix(std::string_view text, int count);
// The code points [start, end) of a UTF-8 text, clamped to it.
std::string_view runeSlice(std::string_view text, int start, int end);

// The input filter that limits a text to `limit` code points.
struct RuneLimit {
  int limit = 0;

  static int lengthOf(std::string_view text) { return runeLength(text); }

  // The value an edit from `oldValue` to `newValue` leaves. Within the limit the edit stands. Over it, the
  // inserted text is cut so that the whole fits, and the caret follows what was kept; so typing or pasting into
  // the middle of a full field never pushes the field's own tail out. When even the text around the insertion is
  // over the limit (a caller set a longer text), the first `limit` code points stay. Either way the caret is
  // collapsed and nothing is left composing.
  TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;
};

}  // namespace zelvo
