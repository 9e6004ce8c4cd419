#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/device_login_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class ScreenHeader;

// Where the account is signed in: this computer first, then the other devices, each of which can be signed out;
// all the others at once; or everywhere, this computer included.
class SignedInDevicesScreen : public AccountPageFrame {
 public:
  SignedInDevicesScreen();
  ~SignedInDevicesScreen() override;

  [[nodiscard]] Task<void> load();
  [[nodiscard]] Task<void> revoke(api::ApiAccountSession session);
  [[nodiscard]] Task<void> revokeOthers();
  [[nodiscard]] Task<void> signOutEverywhere();

  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::vector<api::ApiAccountSession>>& sessionsShown() const { return sessions_; }
  // The header's subtitle; none while the page holds no list.
  const std::optional<std::string>& subtitleShown() const { return subtitle_; }
  // Every row as its title, detail and activity-and-address lines joined by " | " (tests).
  const std::vector<std::string>& rowTexts() const { return rowTexts_; }

 private:
  void refresh();
  void updateHeader();

  std::optional<std::vector<api::ApiAccountSession>> sessions_;
  bool loading_ = true;
  bool started_ = false;
  std::optional<std::string> error_;
  std::optional<std::string> subtitle_;
  std::optional<std::string> headerSubtitle_;
  std::vector<std::string> rowTexts_;

  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
