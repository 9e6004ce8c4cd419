#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/async/task.h"

namespace zelvo {

// One kind of file a chooser offers: by name patterns ("*.pdf") or by content types ("image/*").
struct FileKind {
  std::string label;
  std::vector<std::string> patterns;
  std::vector<std::string> contentTypes;
};

struct ChooserRequest {
  // open: one file; openMany: one or more files (`chooseMany`); folder: one folder; save: where to save.
  enum class Mode { open, save, openMany, folder };
  Mode mode = Mode::open;
  std::string title;
  std::vector<FileKind> kinds;  // open: what may be picked; empty for anything
  std::string suggestedName;    // save: the name the dialog proposes
};

// The desktop's file chooser and save dialog. The app puts GTK's native chooser (which goes through the desktop
// portal where there is one) in place at start; tests put a fake in.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen file's URI; none when the user cancelled. Throws when the chooser itself fails.
  [[nodiscard]] virtual Task<std::optional<std::string>> choose(ChooserRequest request) = 0;
  // The chosen files' URIs in the chooser's order; empty when the user cancelled. By default one file, as `choose`.
  [[nodiscard]] virtual Task<std::vector<std::string>> chooseMany(ChooserRequest request);
};

// The code of the failure a chooser answers while the desktop already shows one of the app's choosers.
inline constexpr const char* kChooserAlreadyActive = "already_active";

// A chooser that could not be shown, with its platform code.
class ChooserError : public std::runtime_error {
 public:
  explicit ChooserError(std::string code) : std::runtime_error("file chooser: " + code), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

// The process's chooser; without one installed, every choice fails.
FileChooser& fileChooser();
// Installs `chooser` (not owned; null: none) and answers the previous one.
FileChooser* useFileChooser(FileChooser* chooser);

}  // namespace zelvo
