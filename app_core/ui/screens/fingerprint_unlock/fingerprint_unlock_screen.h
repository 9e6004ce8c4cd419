#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/biometric_views.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class AppSwitch;
class ScreenHeader;
class SettingsRow;

// Switches fingerprint unlock of one phone on (after asking) and off, starts the fingerprint's enrolment on the
// phone, and leads to the confirmations' activity.
class FingerprintUnlockScreen : public AccountPageFrame {
 public:
  explicit FingerprintUnlockScreen(std::string deviceId);
  ~FingerprintUnlockScreen() override;

  // A change of the switch: asks before switching on; ignored while a change is in flight.
  [[nodiscard]] Task<void> setEnabled(bool on);
  // Asks the service to open Android's fingerprint settings on the phone; ignored while a request is in flight.
  [[nodiscard]] Task<void> enroll();

  bool loading() const { return loading_; }
  bool switching() const { return switching_; }
  bool enrolling() const { return enrolling_; }
  const std::optional<api::ApiBiometricState>& state() const { return state_; }
  // The switch and the enrolment row as built now; null while they are not shown.
  AppSwitch* unlockSwitch() { return switch_.get(); }
  SettingsRow* enrolRow() { return enrolRow_; }

 private:
  [[nodiscard]] Task<void> load();
  void say(const std::string& message, bool ok = false);
  void rebuildHeader();
  void refresh();
  bool insideViewer() const;

  std::string deviceId_;
  std::optional<api::ApiBiometricState> state_;
  bool loading_ = true;
  bool switching_ = false;
  bool enrolling_ = false;

  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<AppSwitch> switch_;
  SettingsRow* enrolRow_ = nullptr;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<PhonesChanged, std::optional<std::string>>> subtitle_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

// The subtitle of the fingerprint pages: "<name> · <code>" while the phone is listed.
std::optional<std::string> fingerprintPageSubtitle(AppState& state, const std::string& deviceId);

// Puts a new header in `header`'s place whose back arrow pops `page`; the old one goes at the next idle.
void replaceBackHeader(std::unique_ptr<ScreenHeader>& header, Gtk::Widget& page, std::string title,
                       std::optional<std::string> subtitle);

}  // namespace zelvo::ui
