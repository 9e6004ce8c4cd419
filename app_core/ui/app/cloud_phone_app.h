#pragma once

#include <gtkmm/eventbox.h>

#include <memory>

#include "core/desktop/app_lifecycle.h"
#include "core/desktop/root_state.h"
#include "core/models/preferences.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/lifecycle_scope.h"

namespace zelvo {
class AppState;
class ColorSchemeSource;
class DesktopUpdater;
namespace api {
class AccountVault;
class AppLinks;
class CloudPhoneApi;
}  // namespace api
}  // namespace zelvo

namespace zelvo::ui {

class RootLayout;

// The main window's root view: the one AppState for the window's life over the process's service client, its
// root layout (pop-up layer over the page navigator, AppScope above), the palette kept in step with the theme
// choice and the desktop, the window's lifecycle, and the root state's hooks, renewal and links. Its first page is
// the splash.
class CloudPhoneApp : public Gtk::EventBox, private RootNavigation {
 public:
  struct Options {
    bool underTest = false;
    api::AppLinks* links = nullptr;  // AppLinks::instance() when none
    bool startWithSplash = true;
    std::shared_ptr<DesktopUpdater> updater;  // the app state's own (installs nothing) when none
    api::AccountVault* vault = nullptr;       // the remembered accounts; the account store's own when none
  };

  CloudPhoneApp(api::CloudPhoneApi& api, models::ThemeChoice theme, ColorSchemeSource& desktop, Options options);
  ~CloudPhoneApp() override;

  AppState& state() { return *state_; }
  RootLayout& layout() { return *layout_; }
  RootState& rootState() { return *root_; }
  AppLifecycleSource& lifecycle() { return lifecycle_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  // RootNavigation.
  bool hasNavigator() const override;
  void resetToShell(std::optional<std::string> message) override;
  void resetToEntry() override;
  void showInvitation(std::string code) override;

  void syncPalette();
  void windowChanged();

  std::unique_ptr<AppState> state_;
  std::unique_ptr<RootLayout> layout_;
  ColorSchemeSource& desktop_;
  AppLifecycleSource lifecycle_;
  std::unique_ptr<LifecycleScope> lifecycleScope_;
  std::unique_ptr<RootState> root_;
  ScopedConnection desktopWatch_;
  ScopedConnection themeWatch_;
  ScopedConnection toastLater_;
  std::vector<ScopedConnection> windowWatches_;
};

}  // namespace zelvo::ui
