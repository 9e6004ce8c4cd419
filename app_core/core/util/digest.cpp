/*
 * Runs the data through a GLib checksum and returns the raw bytes, not hex text.
 */
#include "core/util/digest.h"

#include <glib.h>

namespace zelvo {

std::string sha256Digest(std::string_view data) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // The explicit length lets the data contain zero bytes.
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
  std::string digest(32, '\0');
  gsize length = digest.size();
  g_checksum_get_digest(checksum, reinterpret_cast<guint8*>(digest.data()), &length);
  g_checksum_free(checksum);
  return digest;
}

}  // namespace zelvo
