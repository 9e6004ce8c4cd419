#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/state/account_store.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "core/util/selection.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;

// Retries a sensitive change with the proof typed in: the password (as typed) when the account has one, the
// trimmed code when it has an authenticator; none for a proof not asked. Refusals come as ApiException.
using ReauthAction = std::function<Task<void>(std::optional<std::string> password, std::optional<std::string> code)>;

// "Confirm it's you": the password, a six-digit code or both, as the account asks (read again at every rebuild and
// submit), then the caller's action. It pops with true once the action succeeded.
class ReauthSheet : public Gtk::Box {
 public:
  ReauthSheet(AppState& state, std::string reason, ReauthAction action);
  ~ReauthSheet() override;

  void submit();

  bool wantsPassword() const;
  bool wantsCode() const;
  bool busy() const { return busy_; }
  const std::optional<std::string>& passwordError() const { return passwordError_; }
  const std::optional<std::string>& codeError() const { return codeError_; }
  TextController& password() { return password_; }
  TextController& code() { return code_; }
  AppTextField& passwordField() { return *passwordField_; }
  AppTextField& codeField() { return *codeField_; }
  PrimaryButton& continueButton() { return *continue_; }

 private:
  [[nodiscard]] Task<void> run(std::optional<std::string> password, std::optional<std::string> code);
  void rebuild();

  AppState& state_;
  ReauthAction action_;
  TextController password_;
  TextController code_;
  std::optional<std::string> passwordError_;
  std::optional<std::string> codeError_;
  bool busy_ = false;
  Gtk::Label title_;
  Gtk::Label reason_;
  std::unique_ptr<AppTextField> passwordField_;
  std::unique_ptr<AppTextField> codeField_;
  std::unique_ptr<PrimaryButton> continue_;
  Selection<AccountChanged, std::pair<bool, bool>> stateWatch_;
  AliveGuard alive_;
};

// Opens the sheet over `context`'s window; true once the action succeeded, false when the sheet was dismissed
// (an action still running then finishes, but its result is dropped).
[[nodiscard]] Task<bool> confirmItsYou(Gtk::Widget& context, AppState& state, std::string reason, ReauthAction action);

namespace reauth_detail {
template <class T>
Task<void> keep(std::function<Task<T>(std::optional<std::string>, std::optional<std::string>)> action,
                std::shared_ptr<std::optional<T>> into, std::optional<std::string> password,
                std::optional<std::string> code) {
  T value = co_await action(std::move(password), std::move(code));
  *into = std::move(value);
}

template <class T>
Task<std::optional<T>> show(Gtk::Widget* context, AppState* state, std::string reason,
                            std::function<Task<T>(std::optional<std::string>, std::optional<std::string>)> action) {
  auto result = std::make_shared<std::optional<T>>();
  ReauthAction wrapped = [action = std::move(action), result](std::optional<std::string> password,
                                                              std::optional<std::string> code) {
    return keep<T>(action, result, std::move(password), std::move(code));
  };
  const bool confirmed = co_await confirmItsYou(*context, *state, std::move(reason), std::move(wrapped));
  if (!confirmed) co_return std::nullopt;
  co_return std::move(*result);
}
}  // namespace reauth_detail

// The action's result once it succeeded, or none when the person dismissed the sheet.
template <class T>
Task<std::optional<T>> showReauthSheet(
    Gtk::Widget& context, AppState& state, std::string reason,
    std::function<Task<T>(std::optional<std::string>, std::optional<std::string>)> action) {
  return reauth_detail::show<T>(&context, &state, std::move(reason), std::move(action));
}

}  // namespace zelvo::ui
