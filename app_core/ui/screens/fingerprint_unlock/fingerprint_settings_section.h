#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/biometric_views.h"
#include "core/devices/fingerprint_unlock_rules.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class SettingsRow;

// The settings page's fingerprint block: "Fingerprint unlock" with its state on the user's own phone, leading to
// the unlock page; "Your fingerprint confirmations" on a shared phone whose owner lets the user confirm, leading
// to the activity. Nothing until the state was read, and nothing where the feature is not available.
class FingerprintSettingsSection : public Gtk::Box {
 public:
  explicit FingerprintSettingsSection(std::string deviceId);
  ~FingerprintSettingsSection() override;

  devices::FingerprintSectionRow shownRow() const { return shown_; }
  SettingsRow* row() { return row_; }
  // Reads the state again (after the first frame, and when the unlock page closes).
  [[nodiscard]] Task<void> load();

 private:
  void refresh();
  void open();

  std::string deviceId_;
  std::optional<api::ApiBiometricState> state_;
  devices::FingerprintSectionRow shown_ = devices::FingerprintSectionRow::none;
  std::string value_;
  SettingsRow* row_ = nullptr;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  // Whether the phone is listed and how it is shared: the section follows it.
  struct Listed {
    bool listed = false;
    bool shared = false;
    bool allowed = false;
    bool operator==(const Listed&) const = default;
  };
  std::optional<AppScope::Selected<PhonesChanged, Listed>> listed_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
