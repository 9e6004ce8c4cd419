#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/proxy_records.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class ProxyAddressLine;
class ProxyErrorBox;
class ProxySchemeRow;
class ScreenHeader;

// Adds a saved proxy, or changes or deletes one (`proxyId`; an id no longer listed makes a new one). A proxy that
// came with the plan is shown but cannot be saved or deleted. It closes itself after a save or a delete.
class SavedProxyEditorScreen : public AccountPageFrame {
 public:
  explicit SavedProxyEditorScreen(std::optional<std::string> proxyId = std::nullopt);
  ~SavedProxyEditorScreen() override;

  [[nodiscard]] Task<void> save();
  [[nodiscard]] Task<void> deleteProxy();
  [[nodiscard]] Task<void> pickScheme();
  // Splits a whole proxy typed or pasted into the host field across the fields.
  void absorbPaste();

  // The fields' texts.
  TextController& nameText() { return name_; }
  TextController& hostText() { return host_; }
  TextController& portText() { return port_; }
  TextController& usernameText() { return username_; }
  TextController& passwordText() { return password_; }
  AppTextField& nameField() { return *nameField_; }
  AppTextField& hostField();
  AppTextField& passwordField() { return *passwordField_; }

  const std::string& title() const { return title_; }
  const std::optional<std::string>& subtitle() const { return subtitle_; }
  const std::string& scheme() const { return scheme_; }
  bool busy() const { return busy_; }
  bool purchased() const { return purchased_; }
  bool editingExisting() const { return editing_.has_value(); }
  bool passwordEdited() const { return passwordEdited_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::string>& hostError() const { return hostError_; }
  const std::optional<std::string>& portError() const { return portError_; }
  std::string passwordHint() const;
  bool offersSave() const { return save_ != nullptr; }
  bool offersDelete() const { return delete_ != nullptr; }
  std::string saveLabel() const;

 private:
  // Fills the form from the proxy edited, once the page stands under the app's state, and lays it out.
  void setUp(AppState* state);
  void build();
  void refresh();

  TextController name_, host_, port_, username_, password_;
  std::string scheme_ = "socks5";
  bool busy_ = false;
  std::optional<std::string> error_, hostError_, portError_;
  bool passwordStored_ = false;
  bool passwordEdited_ = false;
  std::optional<models::SavedProxy> editing_;
  bool purchased_ = false;
  std::string title_;
  std::optional<std::string> subtitle_;
  std::optional<std::string> proxyId_;
  bool setUp_ = false;

  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<ProxySchemeRow> protocolRow_;
  std::unique_ptr<AppTextField> nameField_, usernameField_, passwordField_;
  std::unique_ptr<ProxyAddressLine> addressLine_;
  std::unique_ptr<ProxyErrorBox> errorBox_;
  std::unique_ptr<PrimaryButton> save_;
  std::unique_ptr<Gtk::Widget> delete_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;  // the fixed pieces, in the order made
  std::optional<AppScope::Watch> scopeWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
