#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextField;

// What the identity sheet asks before an action on the whole account: its words, and the action itself, given the
// password and the code (each none when not asked).
struct IdentityRequest {
  std::string message;
  std::string actionLabel;
  std::string busyLabel;
  bool destructive = false;
  bool forceCode = false;
  bool forcePassword = false;
};

// The words of a refusal inside the sheet, and which fields it switches on.
struct IdentityRefusal {
  std::optional<std::string> passwordError;
  std::optional<std::string> codeError;
  bool wantPassword = false;
  bool wantCode = false;
};
// `wantedPassword` and `wantedCode`: the fields shown when the action was refused with `code`.
IdentityRefusal identityRefusal(const std::string& code, const std::string& message, bool wantedPassword,
                                bool wantedCode);

// "Confirm it's you": the password, the authenticator code or both, as the account and the service ask, then the
// action. It closes itself once the action succeeded; refusals stay in it as field errors.
class ConfirmIdentitySheet : public Gtk::Box {
 public:
  using Action = std::function<Task<void>(std::optional<std::string> password, std::optional<std::string> code)>;
  ConfirmIdentitySheet(AppState& state, IdentityRequest request, Action action);
  ~ConfirmIdentitySheet() override;

  void submit();
  bool wantsPassword() const { return wantsPassword_; }
  bool wantsCode() const { return wantsCode_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& passwordError() const { return passwordError_; }
  const std::optional<std::string>& codeError() const { return codeError_; }
  TextController& password() { return password_; }
  TextController& code() { return code_; }

 private:
  void refresh();
  [[nodiscard]] Task<void> run(std::optional<std::string> password, std::optional<std::string> code);

  IdentityRequest request_;
  Action action_;
  bool wantsPassword_ = false;
  bool wantsCode_ = false;
  bool busy_ = false;
  std::optional<std::string> passwordError_;
  std::optional<std::string> codeError_;
  TextController password_;
  TextController code_;
  Gtk::Label title_;
  Gtk::Label message_;
  Gtk::Box fields_{Gtk::ORIENTATION_VERTICAL, 12};
  std::unique_ptr<AppTextField> passwordField_;
  std::unique_ptr<AppTextField> codeField_;
  Gtk::Box buttonSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Widget> button_;
  std::string buttonShown_;
  AliveGuard alive_;
};

// Opens the sheet over `context`'s window; true once the action succeeded, false when the sheet was dismissed.
[[nodiscard]] Task<bool> confirmIdentity(Gtk::Widget& context, AppState& state, IdentityRequest request,
                                         ConfirmIdentitySheet::Action action);

}  // namespace zelvo::ui
