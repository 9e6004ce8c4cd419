/*
 * Shows an authenticator key to copy and a code field, and turns two-factor on once the account
 * accepts a code. showTwoFactorSetupSheet() gets a setup or resumes a given one, stores it as a
 * pending prompt, opens the sheet and drops the prompt after it closes. Inside the sheet, submit()
 * checks the length and spawns enable(), which either closes the sheet or puts an error back.
 * refresh() carries busy_ and error_ to the widgets and must follow a change to them.
 */
#include "ui/screens/auth/two_factor_setup_sheet.h"

#include <gtkmm/window.h>

#include "core/api/api_exception.h"
#include "core/api/pending_prompt.h"
#include "core/auth/code_entry.h"
#include "core/auth/code_sheet_rules.h"
#include "core/auth/security_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/trim.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/code_input.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Ignores the value, so a finished setup and a dismissed sheet end the wait alike.
Task<void> untilClosed(Future<std::optional<bool>> closed) { co_await closed; }

}  // namespace

TwoFactorSetupSheet::TwoFactorSetupSheet(AppState& state, api::TwoFactorSetup setup)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), setup_(std::move(setup)) {
  setSheetTitle(title_, "Set up two-factor");
  setSheetText(text_, "Add this key to your authenticator app, then enter the code it shows to switch two-factor on.");
  pack_start(title_, false, false);
  text_.set_margin_top(8);
  pack_start(text_, false, false);

  // Grouping is for reading only; copyKey() puts the secret on the clipboard as setup_ holds it.
  key_.set_text(auth::groupedKey(setup_.secret()));
  key_.set_justify(Gtk::JUSTIFY_CENTER);
  key_.set_line_wrap(true);
  // Lets the key break between any two characters, as it may have no word boundary where the line
  // ends.
  key_.set_line_wrap_mode(Pango::WRAP_CHAR);
  key_.set_margin_top(14);
  key_.set_margin_bottom(14);
  key_.set_margin_start(14);
  key_.set_margin_end(14);
  theme::TextStyle keyStyle = AppText::monoFace(15, 22, {.color = AppColors::textPrimary()});
  keyStyle.letterSpacing = 1.5;
  applyTextStyle(key_, keyStyle);
  keyBox_ = std::make_unique<PressScale>(PressScale::Options{.onTap = [this] { copyKey(); },
                                                            .semanticLabel = std::string("Copy the key")});
  keyBox_->add(key_);
  keyBox_->set_margin_top(18);
  // Connected to run before the default drawing (the false after the handler), and returning false
  // lets that drawing go on. The key therefore appears on top of this background.
  keyBox_->signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        const double width = keyBox_->get_allocated_width();
        const double height = keyBox_->get_allocated_height();
        // Half a pixel in on each side puts the 1 px border on whole pixels: at a width of 200 the
        // path runs from 0.5 to 199.5, so the stroke covers 0 to 1 and 199 to 200.
        roundedRectangle(canvas->cobj(), 0.5, 0.5, width - 1, height - 1, 12);
        setSourceColor(canvas->cobj(), AppColors::bg());
        // Keeps the path, which the stroke below uses again.
        canvas->fill_preserve();
        setSourceColor(canvas->cobj(), AppColors::divider());
        canvas->set_line_width(1);
        canvas->stroke();
        return false;
      },
      false);
  pack_start(*keyBox_, false, false);

  hint_.set_text("Tap the key to copy it.");
  hint_.set_margin_top(8);
  applyTextStyle(hint_, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}));
  pack_start(hint_, false, false);

  // Made with empty options, like the button below; refresh() at the end of the constructor gives
  // both their callbacks and labels.
  input_ = std::make_unique<CodeInput>(code_, CodeInput::Options{});
  input_->set_margin_top(18);
  pack_start(*input_, false, false);

  errorLine_.set_justify(Gtk::JUSTIFY_CENTER);
  errorLine_.set_line_wrap(true);
  errorLine_.set_size_request(-1, 20);
  errorLine_.set_margin_top(8);
  errorLine_.set_margin_bottom(8);
  applyTextStyle(errorLine_, AppText::bodyFace(500, 12.5, 18, {.color = AppColors::error()}));
  // Marks the line as an alert for assistive technology; the accessible object is checked because
  // it can be null.
  if (auto accessible = errorLine_.get_accessible()) accessible->set_role(Atk::ROLE_ALERT);
  pack_start(errorLine_, false, false);

  turnOn_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  pack_start(*turnOn_, false, false);
  show_all();
  refresh();
}

TwoFactorSetupSheet::~TwoFactorSetupSheet() = default;

void TwoFactorSetupSheet::refresh() {
  input_->setOptions({.enabled = !busy_,
                      .error = error_.has_value(),
                      .onChanged =
                          [this](const std::string&) {
                            // Only the first change after an error needs a redraw, which empties
                            // the error line and resets the field.
                            if (!error_) return;
                            error_.reset();
                            refresh();
                          },
                      .onCompleted = [this](const std::string&) { submit(); }});
  errorLine_.set_text(error_.value_or(""));
  turnOn_->setOptions({.label = busy_ ? "Turning on\u2026" : "Turn on two-factor",
                       .onPressed = [this] { submit(); },
                       .expand = true,
                       .enabled = !busy_});
}

void TwoFactorSetupSheet::copyKey() {
  spawn("account", "copy key", copyAndConfirm(*this, setup_.secret(), "Key copied", &icons::checkMark));
}

void TwoFactorSetupSheet::submit() {
  // Completing the code and pressing the button both end up here, so a call made while one is
  // being checked does nothing.
  if (busy_) return;
  const std::string code(trimWhitespace(code_.text()));
  // Trimmed text is measured in characters, so spaces around a pasted code do not count against
  // it.
  if (g_utf8_strlen(code.c_str(), -1) != static_cast<glong>(auth::kCodeLength)) {
    error_ = auth::kEnterTheCode;
    refresh();
    return;
  }
  busy_ = true;
  error_.reset();
  refresh();
  spawn("account", "authenticator on", enable(code));
}

Task<void> TwoFactorSetupSheet::enable(std::string code) {
  const AliveWatch alive = alive_.watch();
  try {
    co_await state_.account().enableTwoFactor(std::move(code));
  } catch (const api::ApiException& error) {
    // The sheet may have closed during the wait; its members must not be touched then.
    if (!alive) co_return;
    busy_ = false;
    error_ = auth::setupRefusalText(error);
    refresh();
    co_return;
  } catch (...) {
    // Any other exception, a cancelled wait included, unlocks the sheet without a message and is
    // passed on.
    if (alive) {
      busy_ = false;
      refresh();
    }
    throw;
  }
  // If the sheet has gone, the account call has still succeeded; there is just nothing left to
  // close.
  if (!alive) co_return;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  popModal(*this, true);
}

Task<void> showTwoFactorSetupSheet(Gtk::Widget& context, AppState& state, std::optional<api::TwoFactorSetup> resume) {
  // The opening widget can vanish during the request below, so it is reached through the watch
  // from here on and not through context.
  WidgetWatch view(&context);
  std::optional<api::TwoFactorSetup> setup = std::move(resume);
  // With a setup to resume, no new one is requested, so the user keeps the key they were shown
  // before.
  if (!setup) {
    try {
      setup = co_await state.account().beginTwoFactorSetup();
    } catch (const api::ApiException& error) {
      if (Gtk::Widget* still = view.shown())
        Toast::show(*still, error.message(), Toast::failure());
      co_return;
    }
  }
  // Leaves before the prompt is stored when there is no view left to show it on.
  if (!view.shown()) co_return;
  // The key waits in the secure store only, never in the plain settings.
  keepPendingPrompt({.kind = "totp_setup",
                     .issuedAt = state.clock().now(),
                     .totpSecret = setup->secret(),
                     .totpUrl = setup->otpauthUrl()});
  // The prompt is stored before the sheet opens, so it is already there for as long as the sheet
  // is up.
  if (Gtk::Widget* still = view.shown()) {
    // The references stay valid because this coroutine waits for the sheet to close; the sheet
    // gets its own copy of the setup.
    auto closed = showAppSheet<bool>(*still, [&] {
      return std::make_unique<AppSheet>(std::make_unique<TwoFactorSetupSheet>(state, *setup));
    });
    co_await untilClosed(std::move(closed));
  }
  // Reached when two-factor was turned on and when the sheet was dismissed; an exception thrown
  // from the wait would skip it and leave the prompt stored.
  dropPendingPrompt();
}

}  // namespace zelvo::ui
