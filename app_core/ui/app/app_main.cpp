#include "ui/app/app_main.h"

#include "core/desktop/launch_args.h"
#include "ui/app/app_view.h"
#include "ui/app/root_view.h"
#include "ui/desktop/viewer_window.h"
#include "ui/desktop/window_frame.h"

namespace zelvo::ui {

Task<void> appMain(std::vector<std::string> arguments, AppView& view) {
  // The method channels are in-process and usable from here on.
  if (isViewerLaunch(arguments)) {
    co_await runViewerWindow(std::move(arguments), view);
    co_return;
  }
  // The main window's services come here, each waiting for the one before: the app log with its breadcrumb, crash
  // reports, the token store over the host's key-value store, the one service client and its early connections,
  // the remembered accounts, the client identity, the stored theme and a downloaded update.
  view.setContent(std::make_unique<WindowFrame>(makeRootView()));
}

}  // namespace zelvo::ui
