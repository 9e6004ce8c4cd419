#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/auth/phone_sign_in_flow.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextButton;

// A QR code of `text` (error correction L, the version the data needs) in black on a white tile with rounded
// corners and a 12 px margin; `size` is the code's own square.
class QrCodeView : public Gtk::DrawingArea {
 public:
  QrCodeView(std::string text, int size);

  // The code's modules, row by row (true is dark); empty when the text could not be encoded.
  static std::vector<std::vector<bool>> modulesOf(const std::string& text);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  std::vector<std::vector<bool>> modules_;
  int size_;
};

// The sheet that signs this computer in by approval from the phone app: the sign-in link as a QR code, the short
// code and the time left; then the approval, a refusal, the expiry or a problem.
class PhoneSignInSheet : public Gtk::Box {
 public:
  PhoneSignInSheet(AppState& state, std::function<void()> onSignedIn, Clock* clock = nullptr);
  ~PhoneSignInSheet() override;

  PhoneSignInFlow& flow() { return *flow_; }

 private:
  void render();
  void showProblem(const std::string& text, const std::string& action);

  std::unique_ptr<PhoneSignInFlow> flow_;
  Gtk::Label title_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  Gtk::Label* countdown_ = nullptr;
  PhoneSignInFlow::Stage shown_ = PhoneSignInFlow::Stage::starting;
  bool drawn_ = false;
  std::unique_ptr<AppTextButton> cancel_;
  AliveGuard alive_;
};

// Opens the sheet over the window of `context`; ends when it closes. `onSignedIn` runs once the account is signed
// in, even when the sheet was closed by then.
[[nodiscard]] Task<void> showPhoneSignInSheet(Gtk::Widget& context, AppState& state, std::function<void()> onSignedIn);

}  // namespace zelvo::ui
