/*
 * Confirms the account's e-mail address, on request or from a banner that offers it.
 * showVerifyEmailSheet() has a code sent, runs the code sheet and reports whether the address was
 * confirmed; the banner's runSheet() awaits it with the banner as context. busy_ holds off a
 * second run and, with the account's state, decides what update() shows. A wait can outlast the
 * widget, so the watch is checked before the widget is touched again.
 */
#include "ui/screens/auth/verify_email.h"

#include "core/api/pending_prompt.h"
#include "core/auth/code_sheet_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

Task<bool> showVerifyEmailSheet(Gtk::Widget& context, AliveWatch view, std::optional<std::string> reason, bool resume) {
  AppState* state = AppScope::read(context);
  if (!state) co_return false;
  if (state->account().emailVerified()) co_return true;
  if (!resume) {
    try {
      co_await state->account().resendEmailVerification();
    } catch (const api::ApiException& error) {
      // A code sent a short while ago is no failure: the sheet opens all the same. Other API
      // errors end here with false, and exceptions of other types pass to the caller.
      if (!error.isCodeRecentlySent()) {
        if (view)
          Toast::show(context, error.message(), Toast::failure());
        co_return false;
      }
    }
  }
  // The resend may have outlived the widget, and both the clock and the sheet below need
  // `context`.
  if (!view) co_return false;
  if (state->account().emailVerified()) co_return true;  // the resend found it confirmed already

  // Kept before the sheet is awaited, so the prompt stands while the sheet is open, and dropped
  // once it answers, verified or not.
  keepPendingPrompt({.kind = "verify_email", .issuedAt = clockOf(context).now()});
  // Named, not temporaries of the co_await expression: GCC 12 destroys those twice (GCC bug 99576).
  std::function<Task<void>(std::string)> submit = [state](std::string code) {
    return state->account().verifyEmail(std::move(code));
  };
  std::function<Task<void>()> resend = [state] { return state->account().resendEmailVerification(); };
  auto sheet = showTwoFactorCodeSheet(context, auth::verifyEmailMessage(state->account().accountEmail(), reason),
                                      "Confirm your email", std::move(submit), std::move(resend));
  const TwoFactorPromptResult result = co_await std::move(sheet);
  dropPendingPrompt();
  co_return result == TwoFactorPromptResult::verified;
}

VerifyEmailBanner::VerifyEmailBanner(std::string reason) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), reason_(std::move(reason)) {
  icon_ = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = 18; },
                                       [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                         paintIconAt(canvas, icons::warningMark, AppColors::warning(), 0, 0, 18);
                                       });
  icon_->set_valign(Gtk::ALIGN_START);
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  address_.set_xalign(0);
  address_.set_line_wrap(true);
  address_.set_lines(2);
  address_.set_ellipsize(Pango::ELLIPSIZE_END);
  words_.pack_start(line_, false, false);
  words_.pack_start(address_, false, false);
  PressScale::Options surface;
  surface.onTap = [this] { verify(); };
  button_ = std::make_unique<PressScale>(std::move(surface));
  button_->add(buttonLabel_);
  button_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*icon_, false, false);
  row_.pack_start(words_, true, true);
  row_.pack_start(*button_, false, false);
  row_.set_margin_start(14);
  row_.set_margin_end(14);
  row_.set_margin_top(12);
  row_.set_margin_bottom(12);
  pack_start(row_, false, false);
  // show_all() also shows row_, so update() has to come later to hide it again when there is
  // nothing to confirm.
  show_all();
  watch_.emplace(watchAccount(*this, [this] { update(); }));
  update();
}

VerifyEmailBanner::~VerifyEmailBanner() = default;

// Runs on account changes and whenever busy_ changes. When hidden, the row keeps its old texts;
// on_draw() reads the same showing_, so the frame goes with the row.
void VerifyEmailBanner::update() {
  const AppState* state = AppScope::read(*this);
  showing_ = state && !state->account().emailVerified();
  row_.set_visible(showing_);
  if (!showing_) return;
  line_.set_text(auth::verifyEmailBannerLine(reason_));
  applyTextStyle(line_, AppText::bodyFace(600, 13.5, 18, {.color = AppColors::warning()}));
  address_.set_text("A code goes to " + state->account().accountEmail() + ".");
  applyTextStyle(address_, AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textMuted()}));
  buttonLabel_.set_text(busy_ ? "Sending\u2026" : "Verify");
  applyTextStyle(buttonLabel_, AppText::bodyFace(600, 13.5, 18, {.color = AppColors::warning()}));
  PressScale::Options surface;
  surface.onTap = [this] { verify(); };
  surface.enabled = !busy_;
  surface.semanticLabel = busy_ ? "Sending\u2026" : "Verify";
  button_->setOptions(std::move(surface));
  queue_draw();
}

bool VerifyEmailBanner::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (showing_) {
    cairo_t* cr = canvas->cobj();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // Half a pixel in on each side puts the 1-wide stroke on whole pixels: at a width of 100 the
    // outline runs from 0.5 to 99.5.
    roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, 14);
    setSourceColor(cr, AppColors::warning().withAlpha(0.10));
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::warning().withAlpha(0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  return Gtk::Box::on_draw(canvas);
}

// busy_ is set before the coroutine is spawned, so a second tap finds it set and returns.
void VerifyEmailBanner::verify() {
  if (busy_) return;
  busy_ = true;
  update();
  spawn("verify-email", "banner", runSheet());
}

// Holds its own watch, since the banner may be gone when the sheet ends. On failure busy_ is
// cleared first, so the button works again, and the exception then goes on to spawn().
Task<void> VerifyEmailBanner::runSheet() {
  const AliveWatch alive = alive_.watch();
  try {
    co_await showVerifyEmailSheet(*this, alive, reason_);
  } catch (...) {
    if (alive) {
      busy_ = false;
      update();
    }
    throw;
  }
  if (!alive) co_return;
  busy_ = false;
  update();
}

}  // namespace zelvo::ui
