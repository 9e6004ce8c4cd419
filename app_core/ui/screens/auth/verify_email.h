#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/api_exception.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo::ui {

class PressScale;

// Confirms the account's address with an e-mailed code: asks for one (unless `resume`), shows "Confirm your email"
// and gives true once the address is confirmed (or already was). `view` is the life of `context`'s owner: once it
// has gone, nothing more is shown and the answer is false.
[[nodiscard]] Task<bool> showVerifyEmailSheet(Gtk::Widget& context, AliveWatch view,
                                              std::optional<std::string> reason = std::nullopt, bool resume = false);

namespace verify_detail {
template <class T>
Task<std::optional<T>> gate(Gtk::Widget* context, AliveWatch view, std::function<Task<T>()> action,
                            std::string reason);
}  // namespace verify_detail

// Runs a paying or sharing step; when the service turns it away with "email_not_verified", confirms the address
// and runs it once more (never a third time). None when the person backed out or the view that asked (`view`, the
// life of `context`'s owner) has gone. Other failures, and any of the second run, reach the caller unchanged.
template <class T>
Task<std::optional<T>> requireVerifiedEmail(Gtk::Widget& context, AliveWatch view, std::function<Task<T>()> action,
                                            std::string reason);

// "Verify your email to …" while the account's address is unconfirmed; nothing once it is confirmed anywhere.
class VerifyEmailBanner : public Gtk::Box {
 public:
  explicit VerifyEmailBanner(std::string reason);
  ~VerifyEmailBanner() override;

  bool busy() const { return busy_; }
  bool showing() const { return showing_; }
  void verify();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  [[nodiscard]] Task<void> runSheet();
  void update();

  std::string reason_;
  bool busy_ = false;
  bool showing_ = false;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<Gtk::Widget> icon_;
  Gtk::Box words_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label line_;
  Gtk::Label address_;
  Gtk::Label buttonLabel_;
  std::unique_ptr<PressScale> button_;
  std::optional<AccountWatch> watch_;
  AliveGuard alive_;
};

// ---- template ---------------------------------------------------------------------------------------------------

template <class T>
Task<std::optional<T>> requireVerifiedEmail(Gtk::Widget& context, AliveWatch view, std::function<Task<T>()> action,
                                            std::string reason) {
  return verify_detail::gate<T>(&context, std::move(view), std::move(action), std::move(reason));
}

namespace verify_detail {
template <class T>
Task<std::optional<T>> gate(Gtk::Widget* context, AliveWatch view, std::function<Task<T>()> action,
                            std::string reason) {
  try {
    co_return co_await action();
  } catch (const api::ApiException& error) {
    if (!error.isEmailNotVerified()) throw;
  }
  if (!view) co_return std::nullopt;
  const bool confirmed = co_await showVerifyEmailSheet(*context, view, std::move(reason));
  if (!confirmed) co_return std::nullopt;
  co_return co_await action();
}
}  // namespace verify_detail

}  // namespace zelvo::ui
