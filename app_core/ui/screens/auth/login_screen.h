#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/dto/sign_in_views.h"
#include "core/api/pending_prompt.h"
#include "core/auth/sign_in_rules.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/google_browser_sheet.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextButton;
class AppTextField;
class BrandMark;
class AuthColumn;
class AuthFormEnd;
class PrimaryButton;
class PlatformAuthButton;

// The page on which a signed-out person signs in: e-mail and password, Google in the browser, or approval from the
// phone app; a second factor continues in the code sheet. Once in, the root navigator shows the shell at its first
// tab. In add-account mode "Back to …" returns to the parked account.
class LoginScreen : public Gtk::Bin {
 public:
  struct Options {
    // The right half of the split entry layout (no logo mark, no glow). Unset: split when the page is narrower than
    // its window, as it only is beside the welcome carousel.
    std::optional<bool> splitLayout;
    // A second factor to resume when the page opens ("login_2fa" only).
    std::optional<api::PendingPrompt> pendingPrompt;
    GoogleStarter startGoogle;  // GoogleAuth::startInBrowser unless a test gives another
  };

  explicit LoginScreen(Options options = {});
  ~LoginScreen() override;

  void signIn();
  void googleSignIn();
  void phoneSignIn();
  void resetPassword();

  bool busy() const { return busy_; }
  bool splitLayout() const;
  const std::optional<std::string>& emailError() const { return emailError_; }
  const std::optional<std::string>& passwordError() const { return passwordError_; }
  const std::optional<std::string>& formError() const { return formError_; }
  const std::optional<std::string>& retryLabel() const { return retryLabel_; }
  void retry();
  // The parked account "Back to" returns to, when shown.
  std::optional<std::string> backToLabel() const;

  TextController& email() { return email_; }
  TextController& password() { return password_; }
  AppTextField& emailField() { return *emailField_; }
  AppTextField& passwordField() { return *passwordField_; }
  PrimaryButton& signInButton();
  PlatformAuthButton& googleButton();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;

 private:
  [[nodiscard]] Task<void> passwordFlow(AppState* state, std::string email, std::string password);
  [[nodiscard]] Task<void> googleFlow(AppState* state, std::optional<std::string> webToken);
  [[nodiscard]] Task<bool> secondFactor(AppState* state, api::LoginRequiresTwoFactor challenge, std::string email);
  [[nodiscard]] Task<void> resume(AppState* state, api::PendingPrompt prompt);
  void googleSignInWith(std::optional<std::string> webToken);
  void enter();
  void clearErrors();
  void show(const auth::SignInMessage& message, std::function<void()> retry);
  void failForm(std::string message);
  void somethingWentWrong(const std::string& where, const std::exception& error);
  AppState* appState();
  void refresh();
  void refreshSoon();
  void updateBackTo();
  void updateDecorations();

  Options options_;
  TextController email_;
  TextController password_;
  std::optional<std::string> emailError_;
  std::optional<std::string> passwordError_;
  std::optional<std::string> formError_;
  std::optional<std::string> retryLabel_;
  std::function<void()> retryAction_;
  bool busy_ = false;
  bool resumed_ = false;

  std::unique_ptr<AuthColumn> column_;
  std::unique_ptr<AuthFormEnd> end_;
  Gtk::Box backSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AppTextButton> backTo_;
  std::optional<std::string> backToShown_;
  std::unique_ptr<BrandMark> mark_;
  Gtk::Box topSpace_;
  Gtk::Label title_;
  Gtk::Label subtitle_;
  std::unique_ptr<AppTextField> emailField_;
  std::unique_ptr<AppTextField> passwordField_;
  std::unique_ptr<AppTextButton> forgot_;
  std::unique_ptr<Gtk::Widget> phoneAction_;
  std::optional<AccountWatch> stateWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
