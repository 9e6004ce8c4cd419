/*
 * Registers the ways into a phone's files under their page and action keys: the file manager as a
 * page, the same screen in a side panel, and the sheet that installs an APK.
 */
#include "ui/screens/files/files_pages.h"

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/files/files_screen.h"
#include "ui/screens/files/install_apk_sheet.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {

void defineFilesPages() {
  Pages::define(PageKey::phoneFiles, [](const PageArgs& args) {
    return std::make_unique<FilesScreen>(args.phoneId,
                                         args.folder.empty() ? std::nullopt : std::optional<std::string>(args.folder));
  });
  Pages::define(ActionKey::openFiles, [](const PageArgs& args) {
    // A side panel opens from the widget that asked for it, so without one the action does
    // nothing.
    if (!args.from) return;
    showSidePanel<int>(
        *args.from, [id = args.phoneId] { return std::make_unique<FilesScreen>(id, std::nullopt); },
        {.closeLabel = "Close files"});
  });
  Pages::define(ActionKey::showInstallApkSheet, [](const PageArgs& args) {
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (state) spawn("install", "install sheet", showInstallApkSheet(*args.from, args.phoneId), state->scope().token());
  });
}

}  // namespace zelvo::ui
