#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/api/api_transport.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// The bytes of one upload, read chunk by chunk; an empty chunk at the end.
class ChunkReader {
 public:
  virtual ~ChunkReader() = default;
  [[nodiscard]] virtual Task<Bytes> next() = 0;
};

// A file to send. `open` is called once per attempt, so a resend after a refresh reads the bytes again.
struct UploadSource {
  std::string name;
  std::int64_t sizeBytes = 0;  // exactly what `open` delivers
  std::function<std::unique_ptr<ChunkReader>()> open;

  // Bytes in memory, delivered as one chunk.
  static UploadSource bytes(std::string name, Bytes bytes);
  // A file on disk: its current length, read in chunks when opened. Throws std::runtime_error when it cannot be read.
  static UploadSource file(const std::filesystem::path& path);
};

// Progress and cancel of one upload or download, made by the caller and shared with the transfer.
class TransferControl {
 public:
  // Bytes done and bytes in all; for a download the total is -1 when the answer gives no length.
  std::function<void(std::int64_t done, std::int64_t total)> onProgress;

  bool cancelled() const { return cancelled_; }
  // Once and for all: ends the request in flight, or the rest of an answer being read.
  void cancel();

  // Set by the transfer while it has a request open.
  std::function<void()> abortInFlight;

  void progress(std::int64_t done, std::int64_t total) const {
    if (onProgress) onProgress(done, total);
  }

 private:
  bool cancelled_ = false;
};

// Where a download's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  [[nodiscard]] virtual Task<void> write(Bytes chunk) = 0;
  // All bytes arrived.
  [[nodiscard]] virtual Task<void> finish() = 0;
};

// Gathers the bytes in memory.
class MemorySink final : public ByteSink {
 public:
  Task<void> write(Bytes chunk) override;
  Task<void> finish() override;
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Writes a unique sibling of `destination` and renames it over the destination once every byte has arrived, so a
// failed or cancelled download leaves no partial file behind. Throws std::runtime_error when the folder cannot be
// written.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::filesystem::path destination);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  Task<void> write(Bytes chunk) override;
  Task<void> finish() override;
  std::int64_t written() const { return written_; }

 private:
  struct Open;
  std::filesystem::path destination_;
  std::unique_ptr<Open> open_;
  std::int64_t written_ = 0;
};

}  // namespace zelvo::api
