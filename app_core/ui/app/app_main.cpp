#include "ui/app/app_main.h"

#include "core/desktop/app_log.h"
#include "core/desktop/launch_args.h"
#include "core/platform/file_chooser.h"
#include "core/platform/inert_adapters.h"
#include "ui/app/app_view.h"
#include "ui/app/root_view.h"
#include "ui/desktop/viewer_window.h"
#include "ui/desktop/window_frame.h"
#include "ui/platform/gtk_file_chooser.h"

namespace zelvo::ui {

Task<void> appMain(std::vector<std::string> arguments, AppView& view) {
  // The method channels are in-process and usable from here on.
  useFileChooser(&gtkFileChooser());
  if (isViewerLaunch(arguments)) {
    AppLog::breadcrumb("viewer");
    co_await runViewerWindow(std::move(arguments), view);
    co_return;
  }
  AppLog::breadcrumb("app");
  AppLog::start("app");
  CrashReports::start();
  // Next, each waiting for the one before: the token store over the host's key-value store, the one service client
  // and its early connections, the remembered accounts, the client identity, the stored theme and a downloaded
  // update. Until they exist the first page is the plain one.
  view.setContent(std::make_unique<WindowFrame>(makeRootView()));
}

}  // namespace zelvo::ui
