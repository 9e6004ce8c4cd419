#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/file_chooser.h"
#include "core/util/async/task.h"

namespace zelvo {

using FileBytes = std::vector<std::uint8_t>;

// A picked file's bytes and the name to upload it under.
struct PickedImage {
  FileBytes bytes;
  std::string name;
};

// Why a pick failed, as a sentence for the user; the raw cause went to the log.
class PickImageException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::string sentence() const { return what(); }
};

// A chosen file read with a limit: measured first, so a file over `limit` bytes is never read.
struct ChosenFile {
  std::string name;   // the name to show and upload under
  bool tooLarge = false;
  FileBytes bytes;    // empty when too large
};
inline constexpr std::uint64_t kDocumentLimit = 9437184;  // 9 MiB

// Reads the file at `uri`, at most `limit` bytes; throws GioError when it cannot be read.
[[nodiscard]] Task<ChosenFile> readChosenFile(std::string uri, std::uint64_t limit);

// The steps every picker shares, each logging its raw failure under `area` ("<area>: picker failed (…)",
// "<area>: read failed (…)") and throwing PickImageException with the sentence given.
// The chosen file's URI, none when the user cancelled.
[[nodiscard]] Task<std::optional<std::string>> chooseToPick(ChooserRequest request, std::string area,
                                                             std::string cannotOpen);
[[nodiscard]] Task<ChosenFile> readPicked(std::string uri, std::uint64_t limit, std::string area,
                                          std::string cannotRead);

// A document for the support desk (PDF, Word, Excel, CSV, text or ZIP, at most 9 MiB); none when cancelled.
[[nodiscard]] Task<std::optional<PickedImage>> pickSupportDocument();

// Opens the save dialog and writes the bytes (or copies a finished file) where the user chose: into a new file
// beside it, renamed over it at the end, so a failed write leaves an existing file as it was. False when the user
// cancelled; a failure to write throws.
[[nodiscard]] Task<bool> saveBytes(FileBytes bytes, std::string title, std::string suggestedName);
[[nodiscard]] Task<bool> saveBytes(std::filesystem::path finishedFile, std::string title, std::string suggestedName);

}  // namespace zelvo
