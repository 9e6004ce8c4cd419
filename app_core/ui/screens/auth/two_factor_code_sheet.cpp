/*
 * Asks for a sign-in code, has the caller's function check it and closes with the result. State
 * lives in code_, error_, busy_, sending_ and cooldown_, and refresh() pushes it to the widgets,
 * so a change to a flag is followed by a refresh. submit() and resend() guard against repeats and
 * set their flag before spawning check() or askAgain(). Those coroutines can outlast the sheet, so
 * after their wait they touch members only if it is still alive.
 */
#include "ui/screens/auth/two_factor_code_sheet.h"

#include <glib.h>

#include "core/api/api_exception.h"
#include "core/auth/sign_in_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/code_input.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// A sheet closed without a result leaves the future empty, which counts as cancelled.
Task<TwoFactorPromptResult> resultOf(Future<std::optional<TwoFactorPromptResult>> closed) {
  const auto result = co_await closed;
  co_return result.value_or(TwoFactorPromptResult::cancelled);
}

}  // namespace

TwoFactorCodeSheet::TwoFactorCodeSheet(TwoFactorCodeRequest request, Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), request_(std::move(request)), cooldown_([this] { refresh(); }, clock) {
  setSheetTitle(title_, request_.title);
  setSheetText(message_, request_.message);
  pack_start(title_, false, false);
  message_.set_margin_top(8);
  pack_start(message_, false, false);

  input_ = std::make_unique<CodeInput>(
      code_, CodeInput::Options{.autofocus = true,
                                .onChanged =
                                    [this](const std::string&) {
                                      // Typing clears an old error; without one, the keystroke
                                      // needs no refresh.
                                      if (error_) {
                                        setError(std::nullopt);
                                        refresh();
                                      }
                                    },
                                .onCompleted = [this](const std::string&) { submit(); }});
  input_->set_margin_top(20);
  pack_start(*input_, false, false);

  errorLine_.set_justify(Gtk::JUSTIFY_CENTER);
  errorLine_.set_line_wrap(true);
  // Holds room for one line even when empty, so a one-line error does not push the buttons down.
  errorLine_.set_size_request(-1, 20);
  errorLine_.set_margin_top(8);
  errorLine_.set_margin_bottom(8);
  applyTextStyle(errorLine_, AppText::bodyFace(500, 12.5, 18, {.color = AppColors::error()}));
  pack_start(errorLine_, false, false);

  verify_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "Verify", .onPressed = [this] { submit(); }, .expand = true});
  pack_start(*verify_, false, false);

  // Without onResend the link is never made and resend_ stays null, which refresh() checks for.
  if (request_.onResend) {
    resend_ = std::make_unique<PressScale>(PressScale::Options{});
    resend_->add(resendLabel_);
    resend_->set_halign(Gtk::ALIGN_CENTER);
    resend_->set_margin_top(10);
    resendLabel_.set_size_request(-1, 36);
    pack_start(*resend_, false, false);
  }
  show_all();
  refresh();
}

TwoFactorCodeSheet::~TwoFactorCodeSheet() = default;

std::string TwoFactorCodeSheet::resendText() const { return auth::resendLabel(cooldown_.left(), sending_); }

void TwoFactorCodeSheet::setError(std::optional<std::string> error) { error_ = std::move(error); }

void TwoFactorCodeSheet::refresh() {
  // setOptions() is given a complete set, so the two callbacks from the constructor are carried
  // over by hand; leaving them out here would pass empty ones.
  input_->setOptions({.autofocus = true,
                      .enabled = !busy_,
                      .error = error_.has_value(),
                      .onChanged = input_->options().onChanged,
                      .onCompleted = input_->options().onCompleted});
  errorLine_.set_text(error_.value_or(""));
  verify_->setOptions({.label = busy_ ? "Verifying\u2026" : "Verify",
                       .onPressed = [this] { submit(); },
                       .expand = true,
                       .enabled = !busy_});
  if (resend_) {
    // The same rule guards resend(), so the link looks active exactly when a tap would be
    // accepted.
    const bool active = auth::canResend(cooldown_.left(), sending_);
    resendLabel_.set_text(resendText());
    applyTextStyle(resendLabel_,
                   AppText::bodyFace(600, 13.5, 18, {.color = active ? AppColors::accent() : AppColors::textMuted()}));
    PressScale::Options surface;
    surface.onTap = [this] { resend(); };
    surface.enabled = active;
    surface.semanticLabel = resendText();
    resend_->setOptions(std::move(surface));
  }
}

void TwoFactorCodeSheet::submit() {
  // Both the last digit and the button lead here, so a second call during a check is dropped.
  if (busy_) return;
  const std::string code(trimWhitespace(code_.text()));
  // Counts characters, not bytes, after trimming. With a length of six, " 12345 " trims to 5 and
  // is turned down without asking the service.
  if (g_utf8_strlen(code.c_str(), -1) != static_cast<glong>(auth::kCodeLength)) {
    setError(auth::kEnterTheCode);
    refresh();
    return;
  }
  busy_ = true;
  setError(std::nullopt);
  refresh();
  // Not tied to the sheet's life: a dismissed sheet drops the answer, the service's work still ends.
  spawn("sign-in", "code check", check(code));
}

// Takes the code by value, so the coroutine owns it across the wait. The alive watch is taken
// before the wait, as the member it comes from may be gone afterwards.
Task<void> TwoFactorCodeSheet::check(std::string code) {
  const AliveWatch alive = alive_.watch();
  const bool canResend = static_cast<bool>(request_.onResend);
  try {
    co_await request_.submit(std::move(code));
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    // An invalid challenge ends the sheet instead of showing an error; the caller learns of it
    // from the result.
    if (error.isInvalidChallenge()) {
      close(TwoFactorPromptResult::challengeExpired);
      co_return;
    }
    busy_ = false;
    setError(auth::codeRefusalText(error, canResend));
    refresh();
    co_return;
  } catch (const Cancelled&) {
    // Caught ahead of the catch-all, so that a cancelled wait is not shown as something gone
    // wrong.
    throw;
  } catch (...) {
    if (alive) {
      busy_ = false;
      setError(auth::kSomethingWrong);
      refresh();
    }
    // The sheet is usable again by now; the exception still goes on to whoever runs the task.
    throw;
  }
  if (alive) close(TwoFactorPromptResult::verified);
}

void TwoFactorCodeSheet::resend() {
  // Checked here as well as in the link's enabled state, because resend() is public and can be
  // called without a tap.
  if (!request_.onResend || !auth::canResend(cooldown_.left(), sending_)) return;
  sending_ = true;
  setError(std::nullopt);
  refresh();
  spawn("sign-in", "new code", askAgain());
}

Task<void> TwoFactorCodeSheet::askAgain() {
  const AliveWatch alive = alive_.watch();
  try {
    co_await request_.onResend();
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    sending_ = false;
    if (error.isCodeRecentlySent()) {
      // A code sent a short while ago is not treated as an error: the wait simply starts. There is
      // no direct refresh() here or after a success; the redraw is left to the cooldown, whose
      // callback is refresh().
      cooldown_.start();
    } else {
      setError(error.message());
      refresh();
    }
    co_return;
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    if (alive) {
      sending_ = false;
      refresh();
    }
    throw;
  }
  if (!alive) co_return;
  sending_ = false;
  // Digits typed so far belong to the earlier code, so the boxes are emptied for the new one.
  code_.clear();
  cooldown_.start();
  Toast::show(*this, auth::kNewCodeSent, {.accent = AppColors::accent(), .icon = &icons::checkMark});
}

void TwoFactorCodeSheet::close(TwoFactorPromptResult result) {
  // Focus is dropped before popping, while get_toplevel() can still reach the window from here.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  popModal(*this, result);
}

// Not a coroutine itself: the sheet is asked for as soon as this is called, and only the wait for
// its result lies in the returned task.
Task<TwoFactorPromptResult> showTwoFactorCodeSheet(Gtk::Widget& context, std::string message, std::string title,
                                                   std::function<Task<void>(std::string)> submit,
                                                   std::function<Task<void>()> onResend) {
  TwoFactorCodeRequest request{std::move(title), std::move(message), std::move(submit), std::move(onResend)};
  Clock& clock = clockOf(context);
  // The builder refers to the local request and moves it out, so it must run no more than once and
  // before this function returns.
  auto closed = showAppSheet<TwoFactorPromptResult>(context, [&request, &clock] {
    return std::make_unique<AppSheet>(std::make_unique<TwoFactorCodeSheet>(std::move(request), clock));
  });
  return resultOf(std::move(closed));
}

}  // namespace zelvo::ui
