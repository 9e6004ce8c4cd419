/*
 * Runs the password reset dialogue as one widget with two views, a form and a "Check your email"
 * view, chosen by whether sentTo_ holds an address. Input goes through submit(), which checks the
 * address and spawns send(); that awaits the request and records the outcome in error_,
 * networkError_, busy_ and sentTo_. rebuild() then derives the texts, visibility and button states
 * from those fields and the cooldown, so state must be set before it runs.
 * showPasswordResetSheet() puts the widget in a sheet and gives back a task that ends with it.
 */
#include "ui/screens/auth/password_reset_sheet.h"

#include "core/api/api_exception.h"
#include "core/auth/password_reset_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr const char* kEntryText =
    "We email a link to choose a new password. Your phones keep running while you sort this out.";
// The lifetime and the signing out are promises made by the service; nothing in this code enforces
// them.
constexpr const char* kSentText =
    "Check your email for a link to choose a new password. It works once and lasts 30 minutes, and choosing a new "
    "password signs out every device.";

// Takes the future by value so that it lives in the coroutine's own frame for as long as the sheet
// is open.
Task<void> whenClosed(Future<std::optional<bool>> closed) { co_await closed; }

}  // namespace

// Creates each lasting widget once; later changes only set options, text and visibility. The error
// line is the exception, made anew by rebuild().
PasswordResetSheet::PasswordResetSheet(std::shared_ptr<TextController> email, Request request, Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      email_(std::move(email)),
      request_(std::move(request)),
      cooldown_([this] { rebuild(); }, clock) {
  pack_start(title_, false, false);
  text_.set_margin_top(8);
  pack_start(text_, false, false);
  field_ = std::make_unique<AppTextField>(*email_, AppTextField::Options{});
  field_->set_margin_top(18);
  pack_start(*field_, false, false);
  pack_start(errorSlot_, false, false);
  send_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  send_->set_margin_top(16);
  pack_start(*send_, false, false);

  again_ = std::make_unique<PressScale>(PressScale::Options{});
  againLabel_.set_size_request(-1, 36);
  again_->add(againLabel_);
  again_->set_halign(Gtk::ALIGN_CENTER);
  again_->set_margin_top(8);
  pack_start(*again_, false, false);
  PressScale::Options other;
  other.onTap = [this] { useDifferentEmail(); };
  other.semanticLabel = "Use a different email";
  other_ = std::make_unique<PressScale>(std::move(other));
  otherLabel_.set_text("Use a different email");
  otherLabel_.set_size_request(-1, 32);
  applyTextStyle(otherLabel_, AppText::bodyFace(500, 13, 18, {.color = AppColors::textMuted()}));
  other_->add(otherLabel_);
  other_->set_halign(Gtk::ALIGN_CENTER);
  pack_start(*other_, false, false);
  // Must come before rebuild(), which hides the widgets of the other view; the other way round,
  // both views would show at once.
  show_all();
  rebuild();
}

PasswordResetSheet::~PasswordResetSheet() = default;

std::string PasswordResetSheet::sendAgainText() const { return auth::sendAgainLabel(cooldown_.left(), busy_); }

void PasswordResetSheet::rebuild() {
  const bool sent = sentTo_.has_value();
  titleText_ = sent ? "Check your email" : "Reset your password";
  setSheetTitle(title_, titleText_);
  setSheetText(text_, sent ? kSentText : kEntryText);

  field_->set_visible(!sent);
  // An error about the address sits under the field. A network error or any error in the sent view
  // goes to errorSlot_ below instead, so the same message never shows twice.
  field_->setOptions({.label = "Email",
                      .onSubmitted = [this](const std::string&) { submit(); },
                      .keyboardType = Gtk::INPUT_PURPOSE_EMAIL,
                      .error = networkError_ || sent ? std::nullopt : error_});

  // The form's own line: under the field only for "network" (with "Try again"); in the sent view for any error.
  // Dropped from the loop: the old line may be the one whose "Try again" is running now.
  if (errorLine_) {
    errorSlot_.remove(*errorLine_);
    // The shared_ptr lets the closure be copied, and the move leaves errorLine_ null, ready for a
    // new line or none.
    postToMain([old = std::shared_ptr<Gtk::Widget>(std::move(errorLine_))] {});
  }
  tryAgainShown_ = false;
  // For example, a rate limit on "Send again" gives a plain line here, a network failure in either
  // view gives one with "Try again", and a malformed address in the form gives none.
  if (error_ && (sent || networkError_)) {
    FieldError::Options line{.text = *error_};
    if (networkError_) {
      line.actionLabel = "Try again";
      line.onAction = [this] { submit(); };
      tryAgainShown_ = true;
    }
    auto made = std::make_unique<FieldError>(std::move(line));
    made->set_margin_top(10);
    errorSlot_.pack_start(*made, false, false);
    made->show_all();
    errorLine_ = std::move(made);
  }

  if (sent) {
    send_->setOptions({.label = "Done", .onPressed = [this] { popModal(*this); }, .expand = true});
  } else {
    send_->setOptions({.label = busy_ ? "Sending\u2026" : "Send link",
                       .onPressed = [this] { submit(); },
                       .expand = true,
                       .enabled = !busy_});
  }

  again_->set_visible(sent);
  other_->set_visible(sent);
  // The cooldown only holds back this link. submit() itself checks busy_ alone, so the form's own
  // button never waits for it.
  const bool againActive = !busy_ && cooldown_.left() < 1;
  againLabel_.set_text(sendAgainText());
  applyTextStyle(againLabel_,
                 AppText::bodyFace(600, 13.5, 18, {.color = againActive ? AppColors::accent() : AppColors::textMuted()}));
  PressScale::Options again;
  again.onTap = [this] { submit(); };
  again.enabled = againActive;
  again.semanticLabel = sendAgainText();
  again_->setOptions(std::move(again));
}

void PasswordResetSheet::submit() {
  // Enter in the field, the send button, "Try again" and "Send again" all end up here, so this
  // check is what keeps a second request from starting beside the first.
  if (busy_) return;
  const std::string email(trimWhitespace(email_->text()));
  // Only the presence of an "@" in the trimmed text is checked: " a@b " goes out as "a@b", while
  // "ab" stops here without a request.
  if (email.find('@') == std::string::npos) {
    error_ = auth::kResetBadEmail;
    rebuild();
    return;
  }
  // Set before rebuild() so that the button already reads "Sending…" and is disabled when the
  // request starts.
  busy_ = true;
  error_.reset();
  networkError_ = false;
  rebuild();
  spawn("sign-in", "password reset", send(email));
}

Task<void> PasswordResetSheet::send(std::string email) {
  // Taken before the first suspension: the sheet can be closed while the request runs, and members
  // may be touched afterwards only if this still holds.
  const AliveWatch alive = alive_.watch();
  try {
    co_await request_(email);
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    busy_ = false;
    error_ = error.message();
    networkError_ = error.code() == "network";
    // A first request turned away starts no cooldown; a turned-away "Send again" waits out a fresh one.
    if (sentTo_ && error.isRateLimited()) cooldown_.start();
    rebuild();
    co_return;
  } catch (const Cancelled&) {
    // Cancellation passes through without touching the sheet; this handler has to stand before the
    // catch-all, which would redraw.
    throw;
  } catch (...) {
    // Unexpected failures free the form again but show no message, since submit() has cleared
    // error_; the exception goes on to whoever runs the task.
    if (alive) {
      busy_ = false;
      rebuild();
    }
    throw;
  }
  if (!alive) co_return;
  // Drops the focus while the field is still visible, as the rebuild below hides it.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  busy_ = false;
  // Has to be set before the cooldown starts, because that start redraws and would otherwise still
  // draw the form.
  sentTo_ = email;
  cooldown_.start();  // rebuilds
}

// Returns to the form by clearing sentTo_. The controller is left alone, so the earlier address is
// still there to edit.
void PasswordResetSheet::useDifferentEmail() {
  sentTo_.reset();
  error_.reset();
  networkError_ = false;
  cooldown_.stop();
  rebuild();
}

Task<void> showPasswordResetSheet(Gtk::Widget& context, std::string email, PasswordResetSheet::Request request) {
  auto controller = std::make_shared<TextController>(std::string(trimWhitespace(email)));
  Clock& clock = clockOf(context);
  // The builder borrows this call's locals and moves the request out, so it has to run during the
  // call and only once.
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<PasswordResetSheet>(controller, std::move(request), clock));
  });
  return whenClosed(std::move(closed));
}

}  // namespace zelvo::ui
