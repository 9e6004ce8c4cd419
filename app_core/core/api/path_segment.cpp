/*
 * Copies the view to get the terminated string GLib needs, and frees the escaped buffer after its
 * text is copied out.
 */
#include "core/api/path_segment.h"

#include <glib.h>

#include <memory>

namespace zelvo::api {

std::string pathSegment(std::string_view value) {
  std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(std::string(value).c_str(), nullptr, FALSE),
                                                   &g_free);
  return escaped.get();
}

}  // namespace zelvo::api
