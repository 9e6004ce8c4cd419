#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/phone_settings_rules.h"
#include "core/state/phones_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/completer.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class AppIconButton;
class DangerGroup;
class FingerprintSettingsSection;
class InlineEditRow;
class ProxyRow;
class RestartSwitchRow;
class ScreenHeader;
class SettingsRow;

// One phone's settings: its name and model changed in place, its Android version and region, its scheduled
// restart and proxy (or leaving a phone someone shared), fingerprint unlock, reset and delete, and reporting a
// problem. In a side panel its header closes the panel; elsewhere it goes back. Empty once the phone left the list.
class DeviceSettingsScreen : public AccountPageFrame {
 public:
  explicit DeviceSettingsScreen(std::string deviceId);
  ~DeviceSettingsScreen() override;

  // What the page shows now; none once the phone left the list.
  const std::optional<devices::PhoneSettingsView>& shown() const { return built_; }
  InlineEditRow* nameRow() { return nameRow_.get(); }
  // The model typed in place, or the row that opens the profile sheet; at most one of them.
  InlineEditRow* modelEditRow() { return modelEdit_.get(); }
  SettingsRow* modelSheetRow() { return modelSheet_.get(); }
  RestartSwitchRow* restartRow() { return restartRow_.get(); }
  ProxyRow* proxyRow() { return proxyRow_.get(); }
  SettingsRow* leaveRow() { return leaveRow_.get(); }
  FingerprintSettingsSection* fingerprintSection() { return fingerprint_.get(); }
  DangerGroup* dangerGroup() { return danger_.get(); }
  SettingsRow* reportRow() { return reportRow_.get(); }
  AppIconButton* closeButton() { return close_.get(); }

 private:
  void refresh();
  void rebuildHeader(const std::string& subtitle, bool inPanel);
  void rebuildBody(const devices::PhoneSettingsView& view);
  void fillModelSlot(const devices::PhoneSettingsView& view);
  void fillValueRows(const devices::PhoneSettingsView& view);
  void clearBody();
  void askProfiles();
  // The structure of the body: what decides which rows exist.
  static bool sameLayout(const devices::PhoneSettingsView& a, const devices::PhoneSettingsView& b);

  std::string deviceId_;
  std::optional<devices::PhoneSettingsView> built_;
  std::optional<std::pair<std::string, bool>> headerBuilt_;
  // From the loop: a change may come from inside one of the page's own rows.
  CoalescedIdle refreshSoon_{Glib::PRIORITY_DEFAULT, [this] { refresh(); }};

  // The header borrows the close button: it goes first.
  std::unique_ptr<AppIconButton> close_;
  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<InlineEditRow> nameRow_;
  std::unique_ptr<InlineEditRow> modelEdit_;
  std::unique_ptr<SettingsRow> modelSheet_;
  std::unique_ptr<SettingsRow> androidRow_;
  std::unique_ptr<SettingsRow> regionRow_;
  Gtk::Box modelSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box androidSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box regionSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<RestartSwitchRow> restartRow_;
  std::unique_ptr<ProxyRow> proxyRow_;
  std::unique_ptr<SettingsRow> leaveRow_;
  std::unique_ptr<FingerprintSettingsSection> fingerprint_;
  std::unique_ptr<DangerGroup> danger_;
  std::unique_ptr<SettingsRow> reportRow_;
  // Section labels and groups, in the order made.
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<PhonesChanged, std::optional<devices::PhoneSettingsView>>> watch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

// Opens the settings of a phone in a side panel, unless the phone's state is not settled yet (its hold's toast
// then says so). Completes when the panel closes, at once when nothing opened.
Future<void> showDeviceSettings(Gtk::Widget& context, const std::string& deviceId);

}  // namespace zelvo::ui
