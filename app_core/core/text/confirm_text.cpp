/*
 * Folds text for comparison by trimming it and lower-casing it through GLib, so that typed words
 * match whatever their case or outer spaces.
 */
#include "core/text/confirm_text.h"

#include <glib.h>

#include <memory>

namespace zelvo {

std::string trimmedLower(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // An invalid sequence decodes to a value that is not a space, so the loop stops there and keeps
  // the bytes.
  while (begin < end && g_unichar_isspace(g_utf8_get_char_validated(begin, end - begin))) {
    begin = g_utf8_next_char(begin);
  }
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !g_unichar_isspace(g_utf8_get_char_validated(last, end - last))) break;
    end = last;
  }
  if (begin >= end) return {};
  // g_utf8_strdown allocates a new string, which must go back through g_free; the pointer does
  // that after the copy is made.
  std::unique_ptr<char, decltype(&g_free)> lower(g_utf8_strdown(begin, end - begin), &g_free);
  return lower ? std::string(lower.get()) : std::string(begin, end);
}

bool typedConfirmationMatches(std::string_view typed, std::string_view word) {
  return trimmedLower(typed) == trimmedLower(word);
}

}  // namespace zelvo
