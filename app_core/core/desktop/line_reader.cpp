#include "core/desktop/line_reader.h"

#include <gio/gunixinputstream.h>

#include <exception>
#include <optional>

#include "core/util/async/cancellation.h"
#include "core/util/async/gio.h"
#include "core/util/debug_log.h"

namespace zelvo {

Task<void> readLines(GPtr<GInputStream> stream, std::function<void(std::string line)> onLine) {
  GPtr<GDataInputStream> lines(g_data_input_stream_new(stream.get()));
  g_data_input_stream_set_newline_type(lines.get(), G_DATA_STREAM_NEWLINE_TYPE_LF);
  while (true) {
    std::optional<std::string> line;
    try {
      line = co_await gioAsync(
          [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            g_data_input_stream_read_line_async(lines.get(), G_PRIORITY_DEFAULT, cancellable, callback, data);
          },
          [&](GAsyncResult* result, GError** error) -> std::optional<std::string> {
            gsize length = 0;
            char* text = g_data_input_stream_read_line_finish(lines.get(), result, &length, error);
            if (!text) return std::nullopt;
            std::string copy(text, length);
            g_free(text);
            return copy;
          });
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& error) {
      debugLog("lines", std::string("reading stopped: ") + error.what());
      co_return;
    }
    if (!line) co_return;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    onLine(std::move(*line));
  }
}

GPtr<GInputStream> standardInput() { return GPtr<GInputStream>(g_unix_input_stream_new(0, FALSE)); }

}  // namespace zelvo
