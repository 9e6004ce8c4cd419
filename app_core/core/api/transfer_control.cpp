/*
 * Supplies both ends of a transfer: readers that hand out an upload's bytes, and sinks that take
 * in a download's. Chunks are read and written through GIO's asynchronous calls, while creating,
 * renaming and removing the partial file happen synchronously. A sink expects its writes one after
 * another and then a single finish, which for a file is the step that puts it at its destination.
 * A cancel sets a flag and calls the hook of the request in flight; the transfer code has to look
 * at the flag itself.
 */
#include "core/api/transfer_control.h"

#include <gio/gio.h>

#include <random>
#include <stdexcept>

#include "core/util/async/gio.h"
#include "core/util/gptr.h"

namespace zelvo::api {
namespace {

// An upper bound: a read may bring fewer bytes, and an empty chunk is what marks the end.
constexpr gsize kFileChunk = 64 * 1024;

// Each attempt's reader shares one buffer with the source; the chunk handed out is a copy, so the
// buffer stays whole for a resend.
class BytesReader final : public ChunkReader {
 public:
  explicit BytesReader(std::shared_ptr<const Bytes> bytes) : bytes_(std::move(bytes)) {}
  Task<Bytes> next() override { return give(this); }

 private:
  // The task works through a raw pointer, so the reader must outlive the task that next()
  // returned.
  static Task<Bytes> give(BytesReader* self) {
    if (self->given_) co_return Bytes();
    self->given_ = true;
    co_return *self->bytes_;
  }
  std::shared_ptr<const Bytes> bytes_;
  bool given_ = false;
};

class FileReader final : public ChunkReader {
 public:
  explicit FileReader(std::filesystem::path path) : file_(g_file_new_for_path(path.c_str())) {}
  Task<Bytes> next() override { return read(this); }

 private:
  static Task<Bytes> read(FileReader* self) {
    // The file is opened on the first call, so one that cannot be opened fails here and not in the
    // constructor.
    if (!self->stream_) {
      GFile* file = self->file_.get();
      self->stream_ = co_await gioAsync(
          [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            g_file_read_async(file, G_PRIORITY_DEFAULT, cancellable, callback, data);
          },
          [&](GAsyncResult* result, GError** error) {
            return GPtr<GFileInputStream>(g_file_read_finish(file, result, error));
          });
    }
    auto* stream = G_INPUT_STREAM(self->stream_.get());
    GPtr<GBytes> chunk = co_await gioAsync(
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          g_input_stream_read_bytes_async(stream, kFileChunk, G_PRIORITY_DEFAULT, cancellable, callback, data);
        },
        [&](GAsyncResult* result, GError** error) {
          return GPtr<GBytes>(g_input_stream_read_bytes_finish(stream, result, error));
        });
    gsize size = 0;
    // At the end of the file the chunk has size 0 and its data may be null; the range is then
    // empty and so is the result.
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    co_return Bytes(data, data + size);
  }

  GPtr<GFile> file_;
  GPtr<GFileInputStream> stream_;
};

std::string uniqueSuffix() {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out = ".part-";
  for (int i = 0; i < 10; ++i) out += kDigits[random() % 36];
  return out;
}

}  // namespace

UploadSource UploadSource::bytes(std::string name, Bytes bytes) {
  auto shared = std::make_shared<const Bytes>(std::move(bytes));
  // Taken from the shared buffer, because `bytes` has already been moved from.
  auto size = static_cast<std::int64_t>(shared->size());
  return {std::move(name), size, [shared] { return std::make_unique<BytesReader>(shared); }};
}

UploadSource UploadSource::file(const std::filesystem::path& path) {
  std::error_code error;
  // The length is measured now and later becomes part of the upload's Content-Length, so the file
  // must not change until the upload has ended.
  auto size = std::filesystem::file_size(path, error);
  if (error) throw std::runtime_error("the file cannot be read");
  return {path.filename().string(), static_cast<std::int64_t>(size),
          [path] { return std::make_unique<FileReader>(path); }};
}

void TransferControl::cancel() {
  cancelled_ = true;
  // The flag is set first, so code woken by the abort already sees the cancel. The hook is emptied
  // before it is called, so a second cancel does not abort again.
  if (auto abort = std::exchange(abortInFlight, nullptr)) abort();
}

Task<void> MemorySink::write(Bytes chunk) {
  bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
  co_return;
}

Task<void> MemorySink::finish() { co_return; }

// The partial file, present once it has been created. `done` is set after the rename and tells the
// destructor to leave everything alone.
struct FileSink::Open {
  std::filesystem::path partial;
  GPtr<GFileOutputStream> stream;
  bool done = false;
};

FileSink::FileSink(std::filesystem::path destination) : destination_(std::move(destination)) {}

FileSink::~FileSink() {
  if (!open_ || open_->done) return;
  if (open_->stream) g_output_stream_close(G_OUTPUT_STREAM(open_->stream.get()), nullptr, nullptr);
  // The error code overload is used because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove(open_->partial, ignored);
}

Task<void> FileSink::write(Bytes chunk) {
  if (!open_) {
    auto open = std::make_unique<Open>();
    open->partial = destination_;
    // Appended to the name without a separator: "a.pdf" becomes "a.pdf.part-" and ten characters.
    // Staying in the same folder lets finish() use a plain rename.
    open->partial += uniqueSuffix();
    GPtr<GFile> file(g_file_new_for_path(open->partial.c_str()));
    GError* error = nullptr;
    // Created, never opened over an existing file: the unique name belongs to this download alone.
    open->stream = GPtr<GFileOutputStream>(g_file_create(file.get(), G_FILE_CREATE_PRIVATE, nullptr, &error));
    if (!open->stream) {
      if (error) g_error_free(error);
      throw std::runtime_error("the destination cannot be written");
    }
    // Set after the creation succeeded, so the destructor cannot remove a file this sink did not
    // create.
    open_ = std::move(open);
  }
  auto* stream = G_OUTPUT_STREAM(open_->stream.get());
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // GIO reads from the chunk's own buffer until the write ends; `chunk` is a parameter held
        // in the coroutine frame, which keeps it valid.
        g_output_stream_write_all_async(stream, chunk.data(), chunk.size(), G_PRIORITY_DEFAULT, cancellable, callback,
                                        data);
      },
      [&](GAsyncResult* result, GError** error) { g_output_stream_write_all_finish(stream, result, nullptr, error); });
  written_ += static_cast<std::int64_t>(chunk.size());
}

Task<void> FileSink::finish() {
  if (!open_) co_await write(Bytes());  // an empty file is a file too
  auto* stream = G_OUTPUT_STREAM(open_->stream.get());
  // Closed before the rename, so an error that shows up on closing leaves an existing destination
  // untouched.
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_output_stream_close_async(stream, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) { g_output_stream_close_finish(stream, result, error); });
  std::error_code error;
  std::filesystem::rename(open_->partial, destination_, error);
  if (error) throw std::runtime_error("the destination cannot be written");
  open_->done = true;
}

}  // namespace zelvo::api
