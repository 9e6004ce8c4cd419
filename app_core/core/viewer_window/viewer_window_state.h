#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/cloud_phone_api_fwd.h"
#include "core/state/app_state.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"
#include "core/viewer_window/viewer_handoff.h"
#include "core/viewer_window/viewer_link.h"

namespace zelvo {

// What the viewer window's view does for its state.
struct ViewerWindowView {
  std::function<void()> rebuild;                           // shows the phone, or the wait or error
  std::function<void(const std::string& title)> name;      // names the window
  std::function<void(const std::string& theme)> applyTheme;  // a theme choice name
};

// The state of a viewer window's root view: the boot from hand-off to the phone shown (or an error shown instead),
// every step logged as "viewer boot: …". Dropping it stops the boot where it stands.
class ViewerWindowState {
 public:
  static constexpr std::chrono::seconds kHandoffLimit{15};
  static constexpr std::chrono::milliseconds kFailedPause{500};
  static constexpr const char* kCouldNotReach = "Could not reach your account.";
  static constexpr const char* kPhoneGone = "That phone is not on this account any more.";

  // `localStore` keeps this window's values on the computer; the host's when none.
  ViewerWindowState(ViewerLink& link, bool standby, ViewerWindowView view, Clock& clock,
                    std::optional<api::LocalStore> localStore = std::nullopt);
  ~ViewerWindowState();
  ViewerWindowState(const ViewerWindowState&) = delete;
  ViewerWindowState& operator=(const ViewerWindowState&) = delete;

  // Starts the boot and follows the link's theme changes.
  void start();

  AppState* _state() const { return state_.get(); }
  const std::optional<std::string>& _phoneId() const { return phoneId_; }
  const std::optional<std::string>& _error() const { return error_; }
  const std::optional<std::string>& _warmUrl() const { return warmUrl_; }
  const std::optional<ViewerHandoff>& _handoff() const { return handoff_; }
  // Ends when the boot has ended (shown, error shown, or failed).
  Future<void> booted() const { return booted_.future(); }

  [[nodiscard]] Task<void> _boot();

 private:
  void _show(const std::string& phoneId);
  void rebuildWithError(const char* message);
  static void step(const std::string& text);

  ViewerLink& link_;
  bool standby_;
  ViewerWindowView view_;
  Clock* clock_;
  std::optional<api::LocalStore> localStore_;
  std::unique_ptr<api::CloudPhoneApi> api_;
  std::unique_ptr<AppState> state_;
  std::optional<std::string> phoneId_;
  std::optional<std::string> error_;
  std::optional<std::string> warmUrl_;
  std::optional<ViewerHandoff> handoff_;
  ScopedConnection themes_;
  ScopedConnection focuses_;
  Completer<void> booted_;
  AliveGuard alive_;
};

}  // namespace zelvo
