#include "ui/screens/files/files_pages.h"

#include "ui/app/pages.h"
#include "ui/screens/files/files_screen.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {

void defineFilesPages() {
  Pages::define(PageKey::phoneFiles, [](const PageArgs& args) {
    return std::make_unique<FilesScreen>(args.phoneId,
                                         args.folder.empty() ? std::nullopt : std::optional<std::string>(args.folder));
  });
  Pages::define(ActionKey::openFiles, [](const PageArgs& args) {
    if (!args.from) return;
    showSidePanel<int>(
        *args.from, [id = args.phoneId] { return std::make_unique<FilesScreen>(id, std::nullopt); },
        {.closeLabel = "Close files"});
  });
}

}  // namespace zelvo::ui
