/*
 * Sorts files by name into kinds and produces the successive states of a transfer or an APK
 * install. Each step after the start copies the record, changes the copy and returns it, so a
 * caller must keep the result: the original does not move on.
 */
#include "core/models/file_records.h"

#include <algorithm>
#include <array>

#include "core/util/ascii_text.h"
#include "core/util/fmt.h"

namespace zelvo::models {

FileKind fileKindFor(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kImages{"png", "jpg", "jpeg", "gif", "webp", "heic", "bmp"};
  static constexpr std::array<std::string_view, 6> kAudio{"mp3", "wav", "m4a", "ogg", "flac", "aac"};
  std::size_t dot = name.rfind('.');
  // Without a dot the extension is empty and matches neither list, so the file is a document.
  // "a.b.PNG" gives "png", an image.
  std::string extension = dot == std::string_view::npos ? std::string() : asciiLower(name.substr(dot + 1));
  if (std::ranges::find(kImages, extension) != kImages.end()) return FileKind::image;
  if (std::ranges::find(kAudio, extension) != kAudio.end()) return FileKind::audio;
  return FileKind::document;
}

FileTransfer FileTransfer::started(std::string name, std::int64_t sizeBytes, TransferDirection direction) {
  return {std::move(name), Fmt::bytes(sizeBytes), direction, "now", TransferState::inProgress, 0, std::nullopt};
}

FileTransfer FileTransfer::finished() const {
  FileTransfer copy = *this;
  copy.state = TransferState::done;
  copy.progress = 1;
  copy.when = "just now";
  // A sentence left from an earlier failure would otherwise stay on a finished transfer.
  copy.error.reset();
  return copy;
}

// Progress and `when` keep their last values, so the record still tells how far the transfer got.
FileTransfer FileTransfer::failedWith(std::string sentence) const {
  FileTransfer copy = *this;
  copy.state = TransferState::failed;
  copy.error = std::move(sentence);
  return copy;
}

ApkInstall ApkInstall::started(std::string name, std::int64_t sizeBytes) {
  return {std::move(name), Fmt::bytes(sizeBytes), ApkState::uploading, 0, "just now", std::nullopt};
}

ApkInstall ApkInstall::withSent(std::int64_t sent, std::int64_t total) const {
  ApkInstall copy = *this;
  // The casts avoid integer division: 50 of 200 gives 0.25, still uploading, while 250 of 200 is
  // clamped to 1 and counts as installing.
  copy.progress = total > 0 ? std::clamp(static_cast<double>(sent) / static_cast<double>(total), 0.0, 1.0) : 0.0;
  // Nothing to send says nothing about the phone: it stays as it was.
  if (total > 0) copy.state = sent < total ? ApkState::uploading : ApkState::installing;
  return copy;
}

ApkInstall ApkInstall::installed() const {
  ApkInstall copy = *this;
  copy.state = ApkState::installed;
  copy.progress = 1;
  copy.when = "just now";
  copy.message.reset();
  return copy;
}

ApkInstall ApkInstall::failedWith(std::optional<std::string> reason) const {
  ApkInstall copy = *this;
  copy.state = ApkState::failed;
  // Passing no reason also clears an earlier message.
  copy.message = std::move(reason);
  return copy;
}

}  // namespace zelvo::models
