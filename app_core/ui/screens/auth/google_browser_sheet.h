#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class GoogleBrowserSignIn;
class MethodChannels;
}  // namespace zelvo

namespace zelvo::ui {

class AppTextButton;

// The waiting sheet of a Google sign-in in the browser: where to look, "Open the page again" and "Cancel". It closes
// itself once the attempt has ended, while it is the top route.
class GoogleBrowserSheet : public Gtk::Box {
 public:
  explicit GoogleBrowserSheet(std::shared_ptr<GoogleBrowserSignIn> attempt);
  ~GoogleBrowserSheet() override;

  void openAgain();
  void cancel();
  AppTextButton& openAgainButton() { return *openAgain_; }
  AppTextButton& cancelButton() { return *cancel_; }

 private:
  [[nodiscard]] Task<void> closeWhenDone();

  std::shared_ptr<GoogleBrowserSignIn> attempt_;
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Box waiting_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Spinner spinner_;
  Gtk::Label waitingText_;
  std::unique_ptr<AppTextButton> openAgain_;
  std::unique_ptr<AppTextButton> cancel_;
  AliveGuard alive_;
};

// Starts a browser sign-in (cancelling an earlier one); `GoogleAuth::startInBrowser` unless a test gives another.
using GoogleStarter = std::function<std::shared_ptr<GoogleBrowserSignIn>()>;

// The whole round trip in the browser under the waiting sheet: the Google ID token, or none when the person
// cancelled; a GoogleAuthFailure is passed on once the sheet has closed. Unless cancelled, the window is raised
// (the person was last in the browser).
[[nodiscard]] Task<std::optional<std::string>> googleIdToken(Gtk::Widget& context, GoogleStarter start = nullptr);

}  // namespace zelvo::ui
