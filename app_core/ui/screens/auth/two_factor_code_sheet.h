#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/auth/code_sheet_rules.h"
#include "core/auth/cooldown.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class CodeInput;
class PrimaryButton;
class PressScale;

using auth::TwoFactorPromptResult;

// What one code sheet asks: its words, the check of a code with the service and, for codes that come by e-mail,
// asking for a new one.
struct TwoFactorCodeRequest {
  std::string title;
  std::string message;
  std::function<Task<void>(std::string code)> submit;
  std::function<Task<void>()> onResend;  // none: an authenticator's code, no resend link
};

// The content of the code sheet: the six boxes, the error line, "Verify" and the resend link with its cooldown.
// It closes itself with a TwoFactorPromptResult.
class TwoFactorCodeSheet : public Gtk::Box {
 public:
  // The resend wait runs on `clock`.
  TwoFactorCodeSheet(TwoFactorCodeRequest request, Clock& clock);
  ~TwoFactorCodeSheet() override;

  void submit();
  void resend();

  const std::optional<std::string>& error() const { return error_; }
  bool busy() const { return busy_; }
  bool sending() const { return sending_; }
  int cooldown() const { return cooldown_.left(); }
  std::string resendText() const;
  TextController& code() { return code_; }
  CodeInput& codeInput() { return *input_; }
  PrimaryButton& verifyButton() { return *verify_; }
  PressScale* resendButton() { return resend_.get(); }

 private:
  [[nodiscard]] Task<void> check(std::string code);
  [[nodiscard]] Task<void> askAgain();
  void setError(std::optional<std::string> error);
  void refresh();
  void close(TwoFactorPromptResult result);

  TwoFactorCodeRequest request_;
  TextController code_;
  std::optional<std::string> error_;
  bool busy_ = false;
  bool sending_ = false;
  auth::Cooldown cooldown_;
  Gtk::Label title_;
  Gtk::Label message_;
  std::unique_ptr<CodeInput> input_;
  Gtk::Label errorLine_;
  std::unique_ptr<PrimaryButton> verify_;
  Gtk::Label resendLabel_;
  std::unique_ptr<PressScale> resend_;
  AliveGuard alive_;
};

// Asks for a six-digit code in a sheet over `context`'s window; dismissing it gives `cancelled`.
[[nodiscard]] Task<TwoFactorPromptResult> showTwoFactorCodeSheet(Gtk::Widget& context, std::string message,
                                                                 std::string title,
                                                                 std::function<Task<void>(std::string)> submit,
                                                                 std::function<Task<void>()> onResend = nullptr);

}  // namespace zelvo::ui
