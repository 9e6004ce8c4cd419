#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/proxy_records.h"
#include "core/proxies/device_proxy_form.h"
#include "core/state/proxies_store.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class ProxyAddressLine;
class ProxyErrorBox;
class ProxySchemeRow;
class ScreenHeader;
class Spinner;

// One phone's outbound proxy: a direct connection, one of the account's saved proxies, or an address typed in for
// this phone, optionally kept in the account as well. `restore` is a proxy that was switched off on this computer
// and fills the form when the phone has none. The page stays open after every change.
class DeviceProxyScreen : public AccountPageFrame {
 public:
  DeviceProxyScreen(std::string deviceId, std::optional<models::RememberedProxy> restore = std::nullopt);
  ~DeviceProxyScreen() override;

  [[nodiscard]] Task<void> retryLoad();
  [[nodiscard]] Task<void> save();
  [[nodiscard]] Task<void> useSaved(std::string savedProxyId);
  [[nodiscard]] Task<void> clear();
  [[nodiscard]] Task<void> pickScheme();
  // Splits a whole proxy address typed or pasted into the host field across the fields.
  void absorbPaste();
  void setSaveToAccount(bool on);

  TextController& hostText() { return host_; }
  TextController& portText() { return port_; }
  TextController& usernameText() { return username_; }
  TextController& passwordText() { return password_; }
  TextController& bypassText() { return bypass_; }
  AppTextField& hostField();
  AppTextField& portField();
  AppTextField& passwordField() { return *passwordField_; }
  AppTextField& bypassField() { return *bypassField_; }

  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  const std::string& scheme() const { return scheme_; }
  const std::optional<std::string>& notice() const { return notice_; }
  bool canRetry() const { return canRetry_; }
  const std::optional<std::string>& hostError() const { return hostError_; }
  const std::optional<std::string>& portError() const { return portError_; }
  const std::optional<std::string>& bypassError() const { return bypassError_; }
  const std::optional<models::DeviceProxy>& proxy() const { return proxy_; }
  bool passwordStored() const { return passwordStored_; }
  bool passwordEdited() const { return passwordEdited_; }
  bool passwordNeeded() const { return passwordNeeded_; }
  bool saveToAccount() const { return saveToAccount_; }
  std::string passwordHint() const;
  proxies::ProxyStatusLine statusShown() const { return proxies::proxyStatusLine(proxy_); }
  // Each saved proxy's row as its title, value and second line joined by " | "; empty while the section is hidden.
  const std::vector<std::string>& savedRowTexts() const { return savedRows_; }
  bool offersSaveToAccount() const { return savedOffered(); }
  bool offersRemove() const { return proxy_.has_value(); }

  // What the page shows of the state's saved proxies.
  struct Saved {
    std::optional<bool> kept;
    std::vector<models::SavedProxy> list;
    bool operator==(const Saved&) const = default;
  };

 private:
  void setUp(AppState* state);
  void build();
  void refresh();
  void refreshSoon();
  void refreshStatus();
  void refreshSaved();
  void refreshAccountSwitch();
  [[nodiscard]] Task<void> load();
  [[nodiscard]] Task<void> saveAndUse(AppState& state, std::string host, std::int64_t port);
  // After a saved proxy was put on the phone: the address and sign-in fields empty, the bypass kept.
  void tookSaved(const models::ProxySaveResult& result);
  void refused(const api::ApiException& refusal);
  bool savedOffered() const;
  const Saved& saved() const;

  std::string deviceId_;
  std::optional<models::RememberedProxy> restore_;
  TextController host_, port_, username_, password_, bypass_;
  std::string scheme_ = "socks5";
  bool loading_ = true;
  bool busy_ = false;
  std::optional<std::string> notice_, hostError_, portError_, bypassError_;
  bool passwordStored_ = false;
  bool passwordEdited_ = false;
  bool passwordNeeded_ = false;
  std::optional<models::DeviceProxy> proxy_;
  bool saveToAccount_ = false;
  bool canRetry_ = false;
  bool setUp_ = false;
  bool started_ = false;
  // Filling the fields from the service is no edit of the password.
  bool filling_ = false;
  std::vector<std::string> savedRows_;

  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<Spinner> spinner_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box statusSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box savedSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box accountSlot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> statusParts_, savedParts_, accountParts_;
  std::unique_ptr<ProxySchemeRow> protocolRow_;
  std::unique_ptr<ProxyAddressLine> addressLine_;
  std::unique_ptr<AppTextField> usernameField_, passwordField_, bypassField_;
  Gtk::Widget* storedHelp_ = nullptr;
  Gtk::Widget* neededWarning_ = nullptr;
  std::unique_ptr<ProxyErrorBox> noticeBox_;
  std::unique_ptr<Gtk::Widget> retry_;
  std::unique_ptr<PrimaryButton> save_;
  std::unique_ptr<Gtk::Widget> remove_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;  // the fixed pieces, in the order made
  std::optional<AppScope::Selected<ProxiesChanged, Saved>> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
