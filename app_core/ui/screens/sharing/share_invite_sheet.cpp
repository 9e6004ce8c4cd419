// The sheet an invite link opens: accept a phone shared with this account.
#include "ui/screens/sharing/share_invite_sheet.h"

#include <utility>

#include "core/api/api_exception.h"
#include "core/devices/answer_words.h"
#include "core/devices/phone_words.h"
#include "core/shell/link_answers.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/sharing/sharing_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Opens an invite from its code and lets the user accept it in a modal sheet. The invite is read
// before anything is shown, so a refused read ends in a toast and no sheet appears. Pressing
// Accept marks the sheet busy and spawns a coroutine. That coroutine either shows a toast and
// closes the sheet, or hands an error text back so the user can press again. The busy flag and the
// error label's text are the shared state, and refresh() turns them into what the buttons and the
// error row show.
void setText(Gtk::Label& label, const std::string& text, const theme::TextStyle& style) {
  label.set_text(text);  // plain text, never markup
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  applyTextStyle(label, style);
}

// Code and name are taken by value, so they live in the coroutine's frame even if the sheet goes
// during the wait. The sheet reference serves only to set up the watch, and later steps use what
// the watch gives back.
Task<void> acceptInvite(ShareInviteSheet& sheet, AppState& state, std::string code, std::string name,
                        std::function<void(std::optional<std::string>)> refused) {
  const WidgetWatch watch(&sheet);
  std::optional<std::string> error;
  try {
    Task<void> accepting = state.sharing().acceptShareInvite(code);
    co_await std::move(accepting);
  } catch (const api::ApiException& refusal) {
    error = devices::inviteAcceptRefusedText(refusal);
  }
  // The user can close the sheet while the request runs. Checking here comes before calling
  // `refused`, because that callback writes to the sheet through a plain pointer.
  Gtk::Widget* still = watch.shown();
  if (!still) co_return;
  if (error) {
    refused(std::move(error));
    co_return;
  }
  // The toast goes to the window's layer, which stays when the sheet closes.
  Toast::show(*still, shell::acceptedText(shell::LinkAnswerKind::invitation, name), {.icon = &icons::people});
  // Closes with true as the bool answer of showAppSheet, while "Not now" closes without a value.
  popModal(*still, true);
}

}  // namespace

Task<void> showShareInviteSheet(Gtk::Widget& context, std::string code) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  const WidgetWatch watch(&context);
  // After the try block exactly one of these two is set, which is why `*invite` can be read once
  // the refused case has returned.
  std::optional<api::ApiShareInvite> invite;
  std::optional<std::string> refused;
  try {
    Task<api::ApiShareInvite> reading = state->sharing().shareInvite(code);
    invite = co_await std::move(reading);
  } catch (const api::ApiException& error) {
    refused = devices::inviteReadRefusedText(error);
  }
  Gtk::Widget* still = watch.get();
  if (!still) co_return;
  if (refused) {
    Toast::show(*still, *refused, Toast::warning());
    co_return;
  }
  // Capturing `code` and `invite` by reference works because both live in this coroutine's frame,
  // which lasts until the sheet's answer has been awaited below.
  auto build = [state, &code, &invite]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<AppSheet>(std::make_unique<ShareInviteSheet>(*state, code, *invite));
  };
  auto closed = showAppSheet<bool>(*still, build);
  // The answer itself is not used; waiting for it keeps this task from completing before the sheet
  // closes.
  [[maybe_unused]] const std::optional<bool> answered = co_await std::move(closed);
}

ShareInviteSheet::ShareInviteSheet(AppState& state, std::string code, api::ApiShareInvite invite)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      state_(state),
      code_(std::move(code)),
      invite_(std::move(invite)),
      icon_([](int& w, int& h) { w = h = 22; },
            [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
              paintIconAt(canvas, icons::people, AppColors::accent(), 0, 0, 22);
            }) {
  icon_.set_valign(Gtk::ALIGN_START);
  setShareTitle(title_, invite_.deviceName() + " was shared with you");
  titleRow_.pack_start(icon_, false, false);
  titleRow_.pack_start(title_, true, true);
  pack_start(titleRow_, false, false);
  setShareText(until_, devices::shareUntil(invite_.expiresAt(), state.clock().now()) + ".", AppColors::textSecondary());
  pack_start(until_, false, false);
  setText(error_, "", AppText::bodyFace(400, 12.5, 17).withColor(AppColors::error()));
  // Keeps show_all_children() from revealing the empty error row; refresh() alone decides whether
  // it is visible.
  error_.set_no_show_all(true);
  pack_start(error_, false, false);
  const std::string status = invite_.status();
  if (status == "pending") {
    // Made without a press handler, which the refresh() at the end of the constructor supplies.
    // For any status but "pending" the button stays null and a status line takes its place.
    accept_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Accept", .expand = true});
    accept_->set_margin_top(6);
    pack_start(*accept_, false, false);
  } else {
    setShareText(
        statusLine_,
        status == "active" ? "Already accepted. It is one of your phones now." : "This invite isn't open any more.",
        status == "active" ? AppColors::textPrimary() : AppColors::textMuted());
    pack_start(statusLine_, false, false);
  }
  notNow_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Not now", .onTap = [this] { popModal(*this); }, .color = AppColors::textSecondary()});
  notNow_->set_halign(Gtk::ALIGN_CENTER);
  pack_start(*notNow_, false, false);
  show_all_children();
  refresh();
}

ShareInviteSheet::~ShareInviteSheet() = default;

void ShareInviteSheet::refresh() {
  if (accept_) {
    accept_->setOptions({.label = busy_ ? "Accepting…" : "Accept",
                         .onPressed = [this] { accept(); },
                         .expand = true,
                         .enabled = !busy_});
  }
  error_.set_visible(!error_.get_text().empty());
}

void ShareInviteSheet::accept() {
  // A second press while a request is under way does nothing, so one sheet has at most one accept
  // running.
  if (busy_) return;
  busy_ = true;
  error_.set_text("");
  refresh();
  // The task runs under the app state's scope token, not one of the sheet, so it may still be
  // running after the sheet has closed.
  spawn("sharing", "accept invite",
        acceptInvite(*this, state_, code_, invite_.deviceName(),
                     [this](std::optional<std::string> error) {
                       // Reached only on a refusal with the sheet still shown. Clearing the flag
                       // before refresh() makes the button pressable again beside the error.
                       busy_ = false;
                       error_.set_text(error.value_or(""));
                       refresh();
                     }),
        state_.scope().token());
}

}  // namespace zelvo::ui
