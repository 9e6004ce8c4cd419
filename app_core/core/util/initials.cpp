#include "core/util/initials.h"

#include <glib.h>

#include <algorithm>

namespace zelvo {
namespace {

std::string initialsSplitAt(std::string_view text, std::string_view separators) {
  std::string picked;
  int words = 0;
  std::size_t at = 0;
  while (at < text.size() && words < 2) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    if (end > at) {
      // One whole character, however many bytes it takes.
      const char* start = text.data() + at;
      const char* next = g_utf8_find_next_char(start, text.data() + end);
      picked.append(start, next ? static_cast<std::size_t>(next - start) : end - at);
      ++words;
    }
    at = end + 1;
  }
  if (picked.empty()) return "?";
  gchar* upper = g_utf8_strup(picked.data(), static_cast<gssize>(picked.size()));
  std::string out(upper);
  g_free(upper);
  return out;
}

}  // namespace

std::string initialsOf(std::string_view name) { return initialsSplitAt(name, " "); }

std::string accountInitials(std::string_view text) { return initialsSplitAt(text, " \t\n\r\f\v@."); }

}  // namespace zelvo
