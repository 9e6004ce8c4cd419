/*
 * Builds each value set from code through one helper, so the caret lands collapsed after the last
 * code point and nothing is composing.
 */
#include "core/text/text_controller.h"

#include "core/text/rune_limit.h"

namespace zelvo {

namespace {

TextEditValue caretAtEnd(std::string text) {
  // Measured before the move below, which may leave the string empty.
  const int end = runeLength(text);
  return {std::move(text), {end, end}, std::nullopt};
}

}  // namespace

TextController::TextController(std::string text) : ValueNotifier<TextEditValue>(caretAtEnd(std::move(text))) {}

void TextController::setText(std::string text) { set(caretAtEnd(std::move(text))); }

}  // namespace zelvo
