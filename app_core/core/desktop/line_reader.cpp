/*
 * Turns a byte stream into lines: readLines awaits one chunk after another and feeds it to a
 * LineBuffer, which joins pieces across chunk borders and calls the callback for each finished
 * line. The callback runs inside the reading loop, so the next chunk is not requested until it
 * returns.
 */
#include "core/desktop/line_reader.h"

#include <gio/gunixinputstream.h>

#include <exception>

#include "core/util/async/cancellation.h"
#include "core/util/async/gio.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

constexpr gsize kChunkBytes = 64 * 1024;

// Gathers the bytes of one line; a line longer than the limit is dropped whole (its bytes are not kept while it
// runs on), with one log line.
class LineBuffer {
 public:
  LineBuffer(std::size_t maxLineBytes, std::function<void(std::string line)>& onLine)
      : max_(maxLineBytes), onLine_(onLine) {}

  // One chunk may hold several lines or only part of one. "ab\r\ncd" hands over "ab" and keeps
  // "cd" until a later chunk or the end of the stream completes it.
  void take(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      append(bytes.substr(0, end));
      if (end == std::string_view::npos) return;
      finishLine();
      bytes.remove_prefix(end + 1);
    }
  }

  // The stream ended: a last line without its line end still counts.
  void finish() {
    // A stream that ends with a line end leaves nothing over and adds no empty line. An overlong
    // rest still goes through finishLine to be logged.
    if (!line_.empty() || overlong_) finishLine();
  }

 private:
  void append(std::string_view piece) {
    if (overlong_) return;
    // A line of exactly `max_` bytes is accepted; a carriage return before the line end counts
    // towards the limit.
    if (line_.size() + piece.size() > max_) {
      overlong_ = true;
      line_.clear();
      line_.shrink_to_fit();
      return;
    }
    line_.append(piece);
  }

  void finishLine() {
    if (overlong_) {
      debugLog("lines", "skipped a line longer than " + std::to_string(max_) + " bytes");
      overlong_ = false;
      return;
    }
    std::string line = std::move(line_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    line_.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    onLine_(std::move(line));
  }

  std::size_t max_;
  std::function<void(std::string line)>& onLine_;
  std::string line_;
  bool overlong_ = false;
};

}  // namespace

Task<void> readLines(GPtr<GInputStream> stream, std::function<void(std::string line)> onLine,
                     std::size_t maxLineBytes) {
  // Holds a reference to `onLine`, which lives in this coroutine's frame as long as the buffer
  // does.
  LineBuffer lines(maxLineBytes, onLine);
  while (true) {
    GPtr<GBytes> chunk;
    try {
      chunk = co_await gioAsync(
          [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            g_input_stream_read_bytes_async(stream.get(), kChunkBytes, G_PRIORITY_DEFAULT, cancellable, callback, data);
          },
          [&](GAsyncResult* result, GError** error) {
            return GPtr<GBytes>(g_input_stream_read_bytes_finish(stream.get(), result, error));
          });
    } catch (const std::exception& error) {
      debugLog("lines", std::string("reading stopped: ") + error.what());
      co_return;
    }
    gsize size = 0;
    const auto* data = chunk ? static_cast<const char*>(g_bytes_get_data(chunk.get(), &size)) : nullptr;
    // GIO reports the end of the stream as a chunk of zero bytes, not as an error.
    if (size == 0) {
      lines.finish();
      co_return;
    }
    lines.take(std::string_view(data, size));
  }
}

GPtr<GInputStream> standardInput() { return GPtr<GInputStream>(g_unix_input_stream_new(0, FALSE)); }

}  // namespace zelvo
