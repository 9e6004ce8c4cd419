#pragma once

#include "core/platform/file_chooser.h"

namespace zelvo::ui {

// The desktop's own chooser through GtkFileChooserNative: the file chooser portal where the desktop offers one
// (sandboxes, GTK_USE_PORTAL=1), GTK's dialog otherwise. Modal over the app's active window. One is shown at a time
// in the process: a request while one is shown fails with ChooserError(kChooserAlreadyActive).
class GtkNativeFileChooser final : public FileChooser {
 public:
  [[nodiscard]] Task<std::optional<std::string>> choose(ChooserRequest request) override;
  [[nodiscard]] Task<std::vector<std::string>> chooseMany(ChooserRequest request) override;
};

// The process's one GTK chooser, installed by the app at start.
FileChooser& gtkFileChooser();

}  // namespace zelvo::ui
