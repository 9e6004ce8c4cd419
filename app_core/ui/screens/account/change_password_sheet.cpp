/*
 * Lets the user replace the account password from a modal sheet and reports whether that happened.
 * submit checks the three typed values locally, and only a set that passes goes to the save
 * coroutine, which calls the account service. Both put failures into currentError_ or againError_
 * and call rebuild, which copies those errors and busy_ into the widgets. On success the sheet
 * pops itself with true, and showChangePasswordSheet passes that on to its caller.
 */
#include "ui/screens/account/change_password_sheet.h"

#include <gtkmm/window.h>

#include "core/api/api_exception.h"
#include "core/auth/security_rules.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

namespace {

// A sheet closed without a result yields nullopt, which counts as not changed.
Task<bool> changed(Future<std::optional<bool>> closed) {
  const auto result = co_await closed;
  co_return result.value_or(false);
}

}  // namespace

ChangePasswordSheet::ChangePasswordSheet(AppState& state) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state) {
  setSheetTitle(title_, "Change password");
  setSheetText(text_, "At least 8 characters. Every other device is signed out once it changes.");
  pack_start(title_, false, false);
  text_.set_margin_top(8);
  pack_start(text_, false, false);
  currentField_ = std::make_unique<AppTextField>(current_, AppTextField::Options{});
  currentField_->set_margin_top(18);
  pack_start(*currentField_, false, false);
  nextField_ = std::make_unique<AppTextField>(next_, AppTextField::Options{});
  nextField_->set_margin_top(10);
  pack_start(*nextField_, false, false);
  againField_ = std::make_unique<AppTextField>(again_, AppTextField::Options{});
  againField_->set_margin_top(10);
  pack_start(*againField_, false, false);
  save_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  save_->set_margin_top(18);
  pack_start(*save_, false, false);
  show_all();
  // This has to follow the creation of the three fields and the button, because rebuild
  // dereferences them all.
  rebuild();
}

ChangePasswordSheet::~ChangePasswordSheet() = default;

void ChangePasswordSheet::rebuild() {
  currentField_->setOptions(
      {.label = "Current password", .obscure = true, .autofocus = true, .error = currentError_});
  nextField_->setOptions({.label = "New password", .obscure = true});
  againField_->setOptions({.label = "New password again",
                           .obscure = true,
                           .onSubmitted = [this](const std::string&) { submit(); },
                           .error = againError_});
  save_->setOptions({.label = busy_ ? "Saving\u2026" : "Change password",
                     .onPressed = [this] { submit(); },
                     .expand = true,
                     .enabled = !busy_});
}

void ChangePasswordSheet::submit() {
  if (busy_) return;
  const std::string current = current_.text();
  const std::string next = next_.text();
  // Both errors are cleared first, so a complaint from the previous attempt can't remain beside a
  // new one.
  currentError_.reset();
  againError_.reset();
  if (const auto problem = auth::checkPasswordChange(current, next, again_.text())) {
    (problem->spot == auth::PasswordSpot::current ? currentError_ : againError_) = problem->text;
    rebuild();
    return;
  }
  // Set before the request starts, so a second Enter or tap returns at the top of submit until
  // save clears it.
  busy_ = true;
  rebuild();
  spawn("account", "change password", save(current, next));
}

// The passwords are taken by value because the coroutine can outlive submit, whose locals they
// come from.
Task<void> ChangePasswordSheet::save(std::string current, std::string next) {
  const AliveWatch alive = alive_.watch();
  try {
    co_await state_.account().changePassword(std::move(current), std::move(next));
  } catch (const api::ApiException& error) {
    // The sheet may have been dismissed during the wait, so no member is touched until the watch
    // has been checked.
    if (!alive) co_return;
    busy_ = false;
    const auto shown = auth::passwordChangeRefusal(error);
    (shown.spot == auth::PasswordSpot::current ? currentError_ : againError_) = shown.text;
    rebuild();
    co_return;
  } catch (...) {
    if (alive) {
      busy_ = false;
      rebuild();
    }
    // Errors other than a service refusal get no words in the sheet; it becomes usable again and
    // the exception travels on to the spawned task.
    throw;
  }
  if (!alive) co_return;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  popModal(*this, true);
}

Task<bool> showChangePasswordSheet(Gtk::Widget& context, AppState& state) {
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ChangePasswordSheet>(state));
  });
  return changed(std::move(closed));
}

}  // namespace zelvo::ui
