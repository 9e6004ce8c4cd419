#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/api/dto/sign_in_views.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class CodeInput;
class PrimaryButton;
class PressScale;

// Shows a new authenticator key (grouped by four; a tap copies it without blanks) and switches the authenticator on
// with a code from the app.
class TwoFactorSetupSheet : public Gtk::Box {
 public:
  TwoFactorSetupSheet(AppState& state, api::TwoFactorSetup setup);
  ~TwoFactorSetupSheet() override;

  void submit();
  void copyKey();

  const std::optional<std::string>& error() const { return error_; }
  bool busy() const { return busy_; }
  std::string keyShown() const { return key_.get_text(); }
  TextController& code() { return code_; }
  CodeInput& codeInput() { return *input_; }
  PressScale& keyBox() { return *keyBox_; }
  PrimaryButton& turnOnButton() { return *turnOn_; }

 private:
  [[nodiscard]] Task<void> enable(std::string code);
  void refresh();

  AppState& state_;
  api::TwoFactorSetup setup_;
  TextController code_;
  std::optional<std::string> error_;
  bool busy_ = false;
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Label key_;
  std::unique_ptr<PressScale> keyBox_;
  Gtk::Label hint_;
  std::unique_ptr<CodeInput> input_;
  Gtk::Label errorLine_;
  std::unique_ptr<PrimaryButton> turnOn_;
  AliveGuard alive_;
};

// Asks the service for a set-up (unless `resume` brings back an earlier one), keeps it as the pending "totp_setup"
// prompt while the sheet is open, and ends once the sheet has closed. A refused set-up toasts the service's message.
[[nodiscard]] Task<void> showTwoFactorSetupSheet(Gtk::Widget& context, AppState& state,
                                                 std::optional<api::TwoFactorSetup> resume = std::nullopt);

}  // namespace zelvo::ui
