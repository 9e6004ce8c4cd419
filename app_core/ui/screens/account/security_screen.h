#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/sign_in_views.h"
#include "core/api/pending_prompt.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppSwitch;
class ScreenHeader;
class SettingsRow;

// How the person signs in: the password, the two second factors (an authenticator app and e-mailed codes) and the
// passkeys made elsewhere (none can be made on this computer). Given a pending prompt of an earlier run, it brings
// that step back.
class SecurityScreen : public AccountPageFrame {
 public:
  explicit SecurityScreen(std::optional<api::PendingPrompt> resume = std::nullopt);
  ~SecurityScreen() override;

  [[nodiscard]] Task<void> changePassword();
  [[nodiscard]] Task<void> toggleAuthenticator();
  [[nodiscard]] Task<void> toggleEmailCodes();
  [[nodiscard]] Task<void> removePasskey(api::ApiPasskey passkey);

  bool loading() const { return loading_; }
  bool removalUnsupported() const { return removalUnsupported_; }
  const std::optional<std::vector<api::ApiPasskey>>& passkeysShown() const { return passkeys_; }
  // The switch of "Authenticator app" or "Email codes"; null while the account loads.
  AppSwitch* switchOf(const std::string& title);
  SettingsRow* row(const std::string& title);
  std::vector<std::string> rowTitles() const;
  // The drawn notes under the passkeys.
  std::vector<std::string> notes() const;
  // What the "Registered passkeys" row's value shows, if that row is there.
  std::optional<std::string> countShown() const { return countShown_; }

 private:
  AppState* state();
  void started();
  void refresh();
  [[nodiscard]] Task<void> loadPasskeys();
  [[nodiscard]] Task<void> resume(api::PendingPrompt prompt);
  [[nodiscard]] Task<void> emailCodesPrompt(bool wanted, bool resume);

  std::optional<api::PendingPrompt> resume_;
  std::optional<std::vector<api::ApiPasskey>> passkeys_;
  bool removalUnsupported_ = false;
  bool loading_ = true;
  bool started_ = false;
  bool seeded_ = false;
  std::optional<std::string> countShown_;
  std::string headerEmail_;

  std::unique_ptr<ScreenHeader> header_;
  Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::pair<std::string, SettingsRow*>> rows_;
  std::vector<std::pair<std::string, AppSwitch*>> switches_;
  std::vector<std::string> notes_;
  std::optional<AccountWatch> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
