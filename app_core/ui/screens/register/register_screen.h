#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/auth/registration_rules.h"
#include "core/models/legal_document.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/auth/google_browser_sheet.h"

namespace zelvo {
class AppState;
namespace api {
class ApiException;
}
}  // namespace zelvo

namespace zelvo::ui {

class AppTextField;
class ConsentBoxes;
class AuthColumn;
class AuthFormEnd;
class DateOfBirthField;
class FieldError;
class PrimaryButton;
class StrengthMeter;

// Creating an account: a name, the date of birth, the e-mail address, a password with its strength, and one consent
// box per legal document; by e-mail (then the address is confirmed with a code) or by Google. Checks run before
// anything is sent, and every refusal lands on the field it concerns. Once in, the root navigator shows the shell.
class RegisterScreen : public Gtk::Bin {
 public:
  struct Options {
    // A Google ID token the service refused until the agreements come: "Continue with Google" sends it.
    std::optional<std::string> webToken;
    // Opened from the welcome slides or the entry's right half: "Sign in" replaces this page instead of popping it.
    bool fromWelcome = false;
    GoogleStarter startGoogle;  // GoogleAuth::startInBrowser unless a test gives another
  };

  RegisterScreen();
  explicit RegisterScreen(Options options);
  ~RegisterScreen() override;

  void create();
  void googleSignUp();
  void toSignIn();
  void retry();

  bool busy() const { return busy_; }
  TextController& name() { return name_; }
  TextController& email() { return email_; }
  TextController& password() { return password_; }
  void setDateOfBirth(CivilTime date);
  void setAgreed(const std::string& key, bool ticked);
  const std::optional<CivilTime>& dateOfBirth() const { return dateOfBirth_; }
  const std::optional<std::string>& dateOfBirthError() const { return dateOfBirthError_; }
  const std::optional<std::string>& emailError() const { return emailError_; }
  const std::optional<std::string>& passwordError() const { return passwordError_; }
  const std::optional<std::string>& consentError() const { return consentError_; }
  const std::optional<std::string>& formError() const { return formError_; }
  const std::optional<std::string>& retryLabel() const { return retryLabel_; }
  const std::optional<std::vector<models::LegalDocument>>& documents() const { return documents_; }
  const std::set<std::string>& agreed() const { return agreed_; }
  bool showMissing() const { return showMissing_; }
  ConsentBoxes& consentBoxes() { return *consent_; }
  DateOfBirthField& dateOfBirthField() { return *dateField_; }
  AppTextField& emailField() { return *emailField_; }
  StrengthMeter& strengthMeter() { return *strength_; }
  PrimaryButton& createButton();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;

 private:
  [[nodiscard]] Task<void> loadDocuments();
  [[nodiscard]] Task<void> emailFlow(AppState* state, std::string name, std::string email, std::string password);
  [[nodiscard]] Task<void> googleFlow(AppState* state, std::optional<std::string> token);
  [[nodiscard]] Task<void> confirmEmail(AppState* state);
  void googleSignUpWith(std::optional<std::string> token);
  bool requireAgreements();
  bool checkDateOfBirth(bool required);
  void agreementsRefused(const api::ApiException& error);
  // A refusal of the e-mail or the Google sign-up, on its field.
  void refused(const api::ApiException& error, bool google);
  void show(const auth::RegisterMessage& message, std::function<void()> retry);
  void clearErrors();
  void somethingWentWrong(const std::string& where, const std::exception& error);
  void enter();
  AppState* appState();
  void refresh();
  void refreshSoon();
  void updateStrength();

  Options options_;
  TextController name_;
  TextController email_;
  TextController password_;
  std::optional<CivilTime> dateOfBirth_;
  std::optional<std::string> dateOfBirthError_;
  std::optional<std::string> emailError_;
  std::optional<std::string> passwordError_;
  std::optional<std::string> consentError_;
  std::optional<std::string> formError_;
  std::optional<std::string> retryLabel_;
  std::function<void()> retryAction_;
  std::optional<std::vector<models::LegalDocument>> documents_;
  std::set<std::string> agreed_;
  bool showMissing_ = false;
  bool busy_ = false;
  bool documentsAsked_ = false;
  ScopedConnection passwordWatch_;

  std::unique_ptr<AuthColumn> column_;
  std::unique_ptr<AuthFormEnd> end_;
  std::unique_ptr<Gtk::Widget> back_;
  Gtk::Label title_;
  Gtk::Label subtitle_;
  std::unique_ptr<AppTextField> nameField_;
  std::unique_ptr<DateOfBirthField> dateField_;
  std::unique_ptr<AppTextField> emailField_;
  std::unique_ptr<AppTextField> passwordField_;
  std::unique_ptr<StrengthMeter> strength_;
  std::unique_ptr<Gtk::Widget> googleNotice_;
  std::unique_ptr<ConsentBoxes> consent_;
  Gtk::Box consentErrorSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<FieldError> consentErrorLine_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
