#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::models {

enum class FileKind { image, document, audio };

// By the name's last extension in any case: pictures and sound by their usual extensions, anything else a document.
FileKind fileKindFor(std::string_view name);

enum class TransferDirection { toPhone, fromPhone };
enum class TransferState { done, inProgress, failed };

// One upload to or download from a phone.
struct FileTransfer {
  std::string name;
  std::string size;  // formatted for display
  TransferDirection direction = TransferDirection::toPhone;
  std::string when;  // "now" while running, "just now" once done
  TransferState state = TransferState::inProgress;
  double progress = 0;  // 0 … 1
  std::optional<std::string> error;  // the sentence shown for a failed transfer
  std::string path;                  // on the phone; empty when the listing gave none

  static FileTransfer started(std::string name, std::int64_t sizeBytes, TransferDirection direction);
  FileTransfer finished() const;
  FileTransfer failedWith(std::string sentence) const;

  bool operator==(const FileTransfer&) const = default;
};

// Phone files cut or copied for pasting into another folder.
struct FileClipboard {
  std::string deviceId;
  std::vector<std::string> paths;
  bool move = false;  // cut rather than copy

  bool operator==(const FileClipboard&) const = default;
};

// `queued` shows as uploading.
enum class ApkState { queued, uploading, installing, installed, failed };

// One APK sent to a phone for installation.
struct ApkInstall {
  std::string name;
  std::string size;  // formatted for display
  ApkState state = ApkState::uploading;
  double progress = 0;  // 0 … 1
  std::string when;     // "just now" when it starts and when it is installed
  std::optional<std::string> message;  // the service's reason for a failed install

  static ApkInstall started(std::string name, std::int64_t sizeBytes);
  // Bytes sent over bytes to send, clamped; installing once everything is sent. Nothing to send (a total below 1)
  // gives no progress and keeps the state.
  ApkInstall withSent(std::int64_t sent, std::int64_t total) const;
  ApkInstall installed() const;
  ApkInstall failedWith(std::optional<std::string> reason) const;

  bool operator==(const ApkInstall&) const = default;
};

}  // namespace zelvo::models
