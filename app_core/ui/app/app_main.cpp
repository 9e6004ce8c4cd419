#include "ui/app/app_main.h"

#include "core/api/cloud_phone_api.h"
#include <giomm/application.h>

#include "core/desktop/app_log.h"
#include "core/desktop/appimage_updater.h"
#include "core/desktop/app_startup.h"
#include "core/desktop/launch_args.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/platform/file_chooser.h"
#include "core/platform/host.h"
#include "core/platform/inert_adapters.h"
#include "core/util/debug_log.h"
#include "core/util/startup_steps.h"
#include "ui/app/app_view.h"
#include "ui/app/cloud_phone_app.h"
#include "ui/app/pages.h"
#include "ui/desktop/updating_app.h"
#include "ui/desktop/viewer_window.h"
#include "ui/desktop/window_frame.h"
#include "ui/platform/gtk_file_chooser.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

// What the main window's process makes once and keeps for its whole life.
struct MainProcess {
  SystemClock clock;  // the process's one: the client and the app state run on it
  std::unique_ptr<PortalColorScheme> desktop;
  std::shared_ptr<DesktopUpdater> updater;
  std::unique_ptr<api::CloudPhoneApi> api;
  std::unique_ptr<api::AccountVault> vault;
};

MainProcess& mainProcess() {
  static MainProcess process;
  return process;
}

// Updates itself only when run from an AppImage.
std::shared_ptr<DesktopUpdater> updaterOfThisProcess(api::LocalStore localStore) {
  std::optional<std::filesystem::path> appImage = AppImageUpdater::runningAppImage();
  if (!appImage) return std::make_shared<NoDesktopUpdater>();
  auto quit = [] {
    if (auto application = Gio::Application::get_default()) {
      application->quit();
    } else {
      std::exit(0);
    }
  };
  return std::make_shared<AppImageUpdater>(
      AppImageUpdater::Options{.appImage = *appImage, .localStore = std::move(localStore), .quit = quit});
}

void showApp(AppView& view, models::ThemeChoice theme) {
  MainProcess& process = mainProcess();
  view.setContent(std::make_unique<WindowFrame>(std::make_unique<CloudPhoneApp>(
      *process.api, theme, *process.desktop,
      CloudPhoneApp::Options{
          .underTest = Host::underTest(), .updater = process.updater, .vault = process.vault.get()})));
}

}  // namespace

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

  MainProcess& process = mainProcess();
  process.desktop = co_await PortalColorScheme::open();
  startupStep("colour scheme");
  StartupOptions options;
  options.desktop = process.desktop.get();
  // The one store of this process's values on the computer: the client's and the updater's.
  api::LocalStore localStore = api::LocalStore::forHost();
  process.updater = updaterOfThisProcess(localStore);
  options.localStore = localStore;
  options.updater = process.updater.get();
  options.underTest = Host::underTest();
  options.applyPalette = [](const theme::AppPalette& palette) { return applyPalette(palette); };
  StartedServices started = co_await prepareServices(std::move(options), process.clock);
  process.api = std::move(started.api);
  process.vault = std::move(started.vault);
  definePages();
  startupStep("services");
  if (started.update) {
    // A run shows either the installing view or the app; the app comes only when installing fails.
    const models::ThemeChoice theme = started.theme;
    view.setContent(std::make_unique<UpdatingApp>(*process.updater, std::move(*started.update),
                                                  [&view, theme] { showApp(view, theme); }));
    co_return;
  }
  showApp(view, started.theme);
  startupStep("app built");
}

}  // namespace zelvo::ui
