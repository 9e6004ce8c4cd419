#pragma once

#include <glib.h>

#include <string_view>

namespace zelvo {

// The text without leading and trailing ASCII white space.
inline std::string_view trimWhitespace(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace zelvo
