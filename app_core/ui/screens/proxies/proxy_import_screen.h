#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/proxy_address.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class ProxyErrorBox;
class ProxySchemeRow;
class ScreenHeader;

// "Paste a list": many proxies as text, one per line. It reads the text on every change, saves every readable line
// in one go, and leaves exactly the lines the service refused in the box to be fixed and sent again.
class ProxyImportScreen : public AccountPageFrame {
 public:
  ProxyImportScreen();
  ~ProxyImportScreen() override;

  [[nodiscard]] Task<void> import();
  [[nodiscard]] Task<void> pickScheme();

  TextController& text() { return text_; }
  const std::string& scheme() const { return scheme_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::vector<std::string>& notAccepted() const { return notAccepted_; }
  // What the page shows now (tests): the summary line, the rejection lines, the not-accepted box, the button.
  const std::optional<std::string>& summaryShown() const { return summary_; }
  bool summaryWarns() const { return summaryWarns_; }
  const std::vector<std::string>& rejectionsShown() const { return rejections_; }
  std::optional<std::string> notAcceptedShown() const;
  const std::string& buttonLabel() const { return buttonLabel_; }
  bool canSave() const;

 private:
  void refresh();

  TextController text_;
  std::string scheme_ = "socks5";
  bool busy_ = false;
  std::optional<std::string> error_;
  std::vector<std::string> notAccepted_;
  models::ProxyList read_;
  std::optional<std::string> summary_;
  bool summaryWarns_ = false;
  std::vector<std::string> rejections_;
  std::string buttonLabel_;

  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<AppTextField> field_;
  std::unique_ptr<ProxySchemeRow> protocolRow_;
  std::unique_ptr<Gtk::Box> readSlot_;
  std::unique_ptr<ProxyErrorBox> notAcceptedBox_;
  std::unique_ptr<ProxyErrorBox> errorBox_;
  std::unique_ptr<PrimaryButton> save_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScopedConnection textWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
