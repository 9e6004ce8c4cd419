#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/api/app_links.h"
#include "core/desktop/app_lifecycle.h"
#include "core/models/preferences.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class AppState;

// What the root view's state asks of the window's page navigation.
class RootNavigation {
 public:
  virtual ~RootNavigation() = default;
  // Whether the root navigator stands yet.
  virtual bool hasNavigator() const = 0;
  // Dismisses any toast, replaces the whole stack with the shell at the phones, then shows `message` as a toast.
  virtual void resetToShell(std::optional<std::string> message) = 0;
  // Dismisses any toast and replaces the whole stack with the signed-out entry (slides already seen, no prompt).
  virtual void resetToEntry() = 0;
  virtual void showInvitation(std::string code) = 0;
};

// The main window's state around its one AppState: the navigation hooks, the session renewed ahead every 30 s, the
// work on coming back to the foreground, and the links handed to the app. Lives as long as the root view.
class RootState {
 public:
  static constexpr std::chrono::seconds kRenewEvery{30};

  // Steps of the foreground list whose areas fill them when they land; empty ones are skipped.
  struct ForegroundSteps {
    std::function<Task<void>()> checkoutResumed;
    std::function<Task<void>()> savedCardsResumed;
    std::function<Task<void>()> cardSetupResumed;
  };

  struct Options {
    bool underTest = false;          // no renewal timer
    Clock* clock = nullptr;          // the app state's when none
    api::AppLinks* links = nullptr;  // AppLinks::instance() when none
  };

  RootState(AppState& state, RootNavigation& navigation, AppLifecycleSource& lifecycle, Options options);
  ~RootState();
  RootState(const RootState&) = delete;
  RootState& operator=(const RootState&) = delete;

  // The start, in order: lifecycle, renewal timer, theme, release checks and local flags, hooks, links.
  void start(models::ThemeChoice theme);

  // One renewal tick: renews ahead when signed in, not support-only, and not hidden.
  void renewIfAgeing();
  // A link opened while the app runs.
  void onLink(const api::LinkAddress& address);
  // The link the program was started with, kept for the shell (and the shell told, when one already shows).
  void keepStartLink(const std::optional<api::LinkAddress>& address);

  // The app state's hooks.
  void toHome(std::optional<std::string> message);
  void toLogin();
  // A push the user tapped: its ticket, else its phone, opens in its account. No push backend calls it here.
  void onPushOpened(const nlohmann::json& message);

  ForegroundSteps foregroundSteps;

 private:
  void armRenewal();
  void onLifecycle(AppLifecycle state);
  void runForegroundList();
  [[nodiscard]] Task<void> askInitialLink();
  [[nodiscard]] Task<void> refreshAfterFlags();

  AppState& state_;
  RootNavigation& navigation_;
  AppLifecycleSource& lifecycle_;
  bool underTest_;
  Clock& clock_;
  api::AppLinks& links_;
  Timer renewal_;
  ScopedConnection lifecycleWatch_;
  ScopedConnection linkWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo
