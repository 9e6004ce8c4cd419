/*
 * Asks the person to prove who they are before a sensitive change, then runs that change with what
 * was typed. submit() checks the fields locally and run() awaits the caller's action: an API
 * refusal comes back as an error under a field, and success pops the sheet with true. The fields
 * and the button are drawn by rebuild() from the account's flags, the two errors and busy_, so it
 * has to follow a change to any of them.
 */
#include "ui/screens/account/reauth_sheet.h"

#include <gtkmm/window.h>

#include "core/api/api_exception.h"
#include "core/auth/security_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// A sheet dismissed without a value gives an empty optional, which counts as false. The future is
// taken by value so that it lives in the coroutine's frame until the sheet closes.
Task<bool> confirmed(Future<std::optional<bool>> closed) {
  const auto result = co_await closed;
  co_return result.value_or(false);
}

}  // namespace

ReauthSheet::ReauthSheet(AppState& state, std::string reason, ReauthAction action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), action_(std::move(action)) {
  title_.set_text("Confirm it's you");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::bodyFace(700, 18, 24));
  pack_start(title_, false, false);
  reason_.set_text(reason);
  reason_.set_xalign(0);
  reason_.set_line_wrap(true);
  reason_.set_margin_top(6);
  applyTextStyle(reason_, AppText::bodyFace(400, 13.5, 19, {.color = AppColors::textSecondary()}));
  pack_start(reason_, false, false);

  passwordField_ = std::make_unique<AppTextField>(password_, AppTextField::Options{});
  passwordField_->set_margin_top(18);
  pack_start(*passwordField_, false, false);
  codeField_ = std::make_unique<AppTextField>(code_, AppTextField::Options{});
  pack_start(*codeField_, false, false);
  continue_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  continue_->set_margin_top(18);
  pack_start(*continue_, false, false);
  show_all();
  // Has to follow show_all(), which would otherwise reveal the field that rebuild() hides.
  rebuild();
  // The account's flags may still change while the sheet is open.
  stateWatch_ = Selection<AccountChanged, std::pair<bool, bool>>(
      state_.account().changes(), [this] { return std::pair(wantsPassword(), wantsCode()); }, [this] { rebuild(); });
}

// Defined here because the header only forward-declares the field and button types, and unique_ptr
// needs them complete to delete them.
ReauthSheet::~ReauthSheet() = default;

bool ReauthSheet::wantsPassword() const { return state_.account().hasPassword(); }
bool ReauthSheet::wantsCode() const { return state_.account().twoFactorEnabled(); }

void ReauthSheet::rebuild() {
  const bool password = wantsPassword();
  const bool code = wantsCode();
  passwordField_->setOptions({.label = "Password",
                              .obscure = true,
                              .autofocus = password,
                              .onSubmitted = [this](const std::string&) {
                                // With a code also asked, Enter in the password field does
                                // nothing, as the code is still to be typed.
                                if (!wantsCode()) submit();
                              },
                              .error = passwordError_});
  passwordField_->set_visible(password);
  // Without the password field above it, the code field comes right under the reason and takes the
  // wider gap.
  codeField_->set_margin_top(password ? 10 : 18);
  codeField_->setOptions({.label = "6-digit code",
                          .autofocus = !password,
                          .onSubmitted = [this](const std::string&) { submit(); },
                          .keyboardType = Gtk::INPUT_PURPOSE_DIGITS,
                          .error = codeError_,
                          .maxRunes = 6});
  codeField_->set_visible(code);
  continue_->setOptions({.label = busy_ ? "Checking\u2026" : "Continue",
                         .onPressed = [this] { submit(); },
                         .expand = true,
                         .enabled = !busy_});
}

void ReauthSheet::submit() {
  // Enter in a field reaches this as well as the button, so disabling the button alone would not
  // stop a second run.
  if (busy_) return;
  const bool password = wantsPassword();
  const bool code = wantsCode();
  // The password is passed on as typed, since spaces may belong to it; only the code is trimmed.
  const std::string typed = password_.text();
  const std::string digits(trimWhitespace(code_.text()));
  passwordError_.reset();
  codeError_.reset();
  if (const auto problem = auth::checkReauth(password, code, typed, digits)) {
    (problem->spot == auth::ReauthSpot::password ? passwordError_ : codeError_) = problem->text;
    rebuild();
    return;
  }
  busy_ = true;
  rebuild();
  // Not tied to the sheet's life: a dismissed sheet drops the answer.
  spawn("account", "confirm it's you",
        run(password ? std::optional<std::string>(typed) : std::nullopt,
            code ? std::optional<std::string>(digits) : std::nullopt));
}

Task<void> ReauthSheet::run(std::optional<std::string> password, std::optional<std::string> code) {
  const AliveWatch alive = alive_.watch();
  try {
    co_await action_(std::move(password), std::move(code));
  } catch (const api::ApiException& error) {
    // The sheet may have been dismissed during the wait, so no member is touched before this test.
    if (!alive) co_return;
    busy_ = false;
    const auto shown = auth::reauthRefusal(error, wantsPassword(), wantsCode());
    (shown.spot == auth::ReauthSpot::password ? passwordError_ : codeError_) = shown.text;
    rebuild();
    co_return;
  } catch (...) {
    // Other failures unlock the form without an error text and go on to whoever runs the task.
    if (alive) {
      busy_ = false;
      rebuild();
    }
    throw;
  }
  if (!alive) co_return;
  // busy_ stays true from here on, so nothing more can be submitted while the sheet closes.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  popModal(*this, true);
}

// Not a coroutine itself: showAppSheet() is called at once, and only the wait for the answer is
// left to the returned task.
Task<bool> confirmItsYou(Gtk::Widget& context, AppState& state, std::string reason, ReauthAction action) {
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ReauthSheet>(state, std::move(reason), std::move(action)));
  });
  return confirmed(std::move(closed));
}

}  // namespace zelvo::ui
