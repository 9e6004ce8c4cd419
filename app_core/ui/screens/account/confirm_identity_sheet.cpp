/*
 * Asks for the password, the authenticator code or both, then runs an action supplied by the
 * caller with them. submit validates the visible fields and spawns run, which awaits the action; a
 * refusal goes through identityRefusal, whose result decides the fields and errors that refresh
 * then shows. The sheet thus stays open over repeated attempts and pops with true once the action
 * finishes without throwing. busy_ admits one attempt at a time.
 */
#include "ui/screens/account/confirm_identity_sheet.h"

#include <gtkmm/window.h>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::ui {

// Starts from the fields already shown and can switch one on but not off. For example,
// "twofactor_required" after a password-only attempt returns both fields wanted, an error under
// the code and none under the password.
IdentityRefusal identityRefusal(const std::string& code, const std::string& message, bool wantedPassword,
                                bool wantedCode) {
  IdentityRefusal refusal{.wantPassword = wantedPassword, .wantCode = wantedCode};
  if (code == "invalid_credentials") {
    refusal.wantPassword = true;
    // A password that was sent must have been wrong, while a field that was not shown yet has only
    // just become necessary.
    refusal.passwordError = wantedPassword ? "That isn't your password" : "Enter your password";
  } else if (code == "twofactor_required") {
    refusal.wantCode = true;
    refusal.codeError = "Enter the code from your authenticator app";
  } else if (code == "invalid_code" || code == "code_expired" || wantedCode) {
    refusal.codeError = message;
  } else {
    refusal.passwordError = message;
  }
  return refusal;
}

ConfirmIdentitySheet::ConfirmIdentitySheet(AppState& state, IdentityRequest request, Action action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), request_(std::move(request)), action_(std::move(action)) {
  set_name("confirm-identity-sheet");
  // The force flags can add a field the account state doesn't call for, but can't remove one it
  // does.
  wantsCode_ = request_.forceCode || state.account().twoFactorEnabled();
  wantsPassword_ = request_.forcePassword || state.account().hasPassword();
  setSheetTitle(title_, "Confirm it's you");
  setSheetText(message_, request_.message);
  pack_start(title_, false, false);
  message_.set_margin_top(8);
  pack_start(message_, false, false);
  fields_.set_margin_top(18);
  pack_start(fields_, false, false);
  buttonSlot_.set_margin_top(18);
  pack_start(buttonSlot_, false, false);
  refresh();
  show_all();
}

// The fields and the button are owned by unique_ptr members, so they are taken out of their boxes
// before those members are destroyed.
ConfirmIdentitySheet::~ConfirmIdentitySheet() {
  for (Gtk::Widget* child : fields_.get_children()) fields_.remove(*child);
  if (button_) buttonSlot_.remove(*button_);
}

// Creates a field the first time it is wanted and afterwards only updates its options. The typed
// text lives in the controllers, so a refusal that adds the code field leaves the entered password
// in place.
void ConfirmIdentitySheet::refresh() {
  if (wantsPassword_) {
    AppTextField::Options options{.label = std::string("Password"),
                                  .obscure = true,
                                  .autofocus = !passwordField_,
                                  // Enter submits here only when no code is asked as well.
                                  .onSubmitted = [this](const std::string&) {
                                    if (!wantsCode_) submit();
                                  },
                                  .error = passwordError_};
    if (!passwordField_) {
      passwordField_ = std::make_unique<AppTextField>(password_, options);
      fields_.pack_start(*passwordField_, false, false);
      // The password belongs on top even when the code field was created first, as happens when a
      // refusal asks for the password later.
      fields_.reorder_child(*passwordField_, 0);
      passwordField_->show_all();
    } else {
      // Focus is requested at creation only, so that showing an error doesn't ask for it again.
      options.autofocus = false;
      passwordField_->setOptions(options);
    }
  }
  if (wantsCode_) {
    AppTextField::Options options{.label = std::string("6-digit code"),
                                  .autofocus = !codeField_ && !wantsPassword_,
                                  .onSubmitted = [this](const std::string&) { submit(); },
                                  .keyboardType = Gtk::INPUT_PURPOSE_DIGITS,
                                  .error = codeError_,
                                  .maxRunes = 6};
    if (!codeField_) {
      codeField_ = std::make_unique<AppTextField>(code_, options);
      fields_.pack_start(*codeField_, false, false);
      codeField_->show_all();
    } else {
      options.autofocus = false;
      codeField_->setOptions(options);
    }
  }
  const std::string label = busy_ ? request_.busyLabel : request_.actionLabel;
  // The added newline marks the busy state in the comparison only and isn't drawn. Without it,
  // equal idle and busy labels would compare as the same face and the button would keep its old
  // state.
  const std::string face = label + (busy_ ? "\n" : "");
  if (face == buttonShown_) return;
  buttonShown_ = face;
  // The old button leaves the slot before the assignment below destroys it.
  if (button_) buttonSlot_.remove(*button_);
  if (request_.destructive) {
    button_ = std::make_unique<DestructiveButton>(
        DestructiveButton::Options{.label = label, .onPressed = busy_ ? std::function<void()>() : [this] { submit(); },
                                   .filled = true});
  } else {
    button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = label, .onPressed = [this] { submit(); }, .expand = true, .enabled = !busy_});
  }
  buttonSlot_.pack_start(*button_, false, false);
  button_->show_all();
}

void ConfirmIdentitySheet::submit() {
  if (busy_) return;
  const std::string password = password_.text();
  // The length is checked after trimming, so "12345 " counts as five characters and is refused
  // here without a request.
  const std::string code(trimWhitespace(code_.text()));
  passwordError_.reset();
  codeError_.reset();
  // One problem is reported at a time, the password first; the code is looked at once the password
  // passes.
  if (wantsPassword_ && password.empty()) {
    passwordError_ = "Enter your password";
  } else if (wantsCode_ && code.size() != 6) {
    codeError_ = "Enter the 6-digit code";
  } else {
    busy_ = true;
    // A field that isn't shown is passed as nullopt, which the action can tell apart from an empty
    // string.
    spawn("account", "confirm identity",
          run(wantsPassword_ ? std::optional<std::string>(password) : std::nullopt,
              wantsCode_ ? std::optional<std::string>(code) : std::nullopt));
  }
  // Reached on both outcomes, to show either the new field error or the busy label.
  refresh();
}

// Awaits the action and turns its outcome into sheet state. Each path checks the watch before
// using a member, since the sheet may be gone by the time the action ends.
Task<void> ConfirmIdentitySheet::run(std::optional<std::string> password, std::optional<std::string> code) {
  const AliveWatch alive = alive_.watch();
  try {
    co_await action_(std::move(password), std::move(code));
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    busy_ = false;
    // The current flags tell identityRefusal what the user was actually asked, so they are read
    // before the two lines below replace them.
    const IdentityRefusal refusal = identityRefusal(error.code(), error.message(), wantsPassword_, wantsCode_);
    wantsPassword_ = refusal.wantPassword;
    wantsCode_ = refusal.wantCode;
    passwordError_ = refusal.passwordError;
    codeError_ = refusal.codeError;
    refresh();
    co_return;
  } catch (const std::exception& error) {
    // Not a refusal: the sheet stays usable and says so.
    debugLog("account", std::string("identity action failed (") + error.what() + ")");
    if (!alive) co_return;
    busy_ = false;
    (wantsCode_ ? codeError_ : passwordError_) = "Something went wrong.";
    refresh();
    co_return;
  }
  if (!alive) co_return;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  popModal(*this, true);
}

// The builder moves the request and the action into the sheet, so it can build one sheet only. A
// dismissal arrives as nullopt and becomes false.
Task<bool> confirmIdentity(Gtk::Widget& context, AppState& state, IdentityRequest request,
                           ConfirmIdentitySheet::Action action) {
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(
        std::make_unique<ConfirmIdentitySheet>(state, std::move(request), std::move(action)));
  });
  const std::optional<bool> result = co_await closed;
  co_return result.value_or(false);
}

}  // namespace zelvo::ui
