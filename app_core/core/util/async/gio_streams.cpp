/*
 * Reads a GInputStream through gioAsync, one chunk per await; readAtMost gathers chunks until an
 * empty one marks the end or the limit is passed.
 */
#include "core/util/async/gio_streams.h"

#include <algorithm>

#include "core/util/async/gio.h"

namespace zelvo {

Task<GPtr<GBytes>> readChunk(GInputStream* stream, gsize count) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_input_stream_read_bytes_async(stream, count, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GBytes>(g_input_stream_read_bytes_finish(stream, result, error));
      });
}

Task<std::optional<std::string>> readAtMost(GInputStream* stream, std::size_t limit) {
  constexpr gsize kChunk = 64 * 1024;
  std::string text;
  for (;;) {
    // One byte past the limit is enough to know.
    const gsize want = std::min<std::size_t>(kChunk, limit - text.size() + 1);
    GPtr<GBytes> chunk = co_await readChunk(stream, want);
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk.get(), &length));
    if (length == 0) co_return text;
    // With a limit of 10 and 8 bytes held, `want` is 3: a chunk of 3 exceeds the 2 left and gives
    // none, while 2 are appended and the next read asks for 1.
    if (length > limit - text.size()) co_return std::nullopt;
    text.append(data, length);
  }
}

}  // namespace zelvo
