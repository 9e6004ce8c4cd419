/*
 * Runs a Google sign-in in the browser behind a waiting sheet and hands back the ID token.
 * googleIdToken starts the attempt, shows the sheet and ties the two together: closeWhenDone
 * closes the sheet when the attempt ends, and cancelWhenClosed cancels the attempt when the sheet
 * closes. roundTrip waits for both before the caller hears anything. The attempt is shared, so it
 * outlives the sheet as long as one of these coroutines needs it.
 */
#include "ui/screens/auth/google_browser_sheet.h"

#include "core/desktop/google/google_auth.h"
#include "core/desktop/google/google_browser_sign_in.h"
#include "core/desktop/window_channel.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Whichever way the sheet closes, the attempt ends with it.
Task<void> cancelWhenClosed(std::shared_ptr<GoogleBrowserSignIn> attempt, Future<std::optional<bool>> closed) {
  co_await closed;
  attempt->cancel();
}

Task<std::optional<std::string>> roundTrip(std::shared_ptr<GoogleBrowserSignIn> attempt,
                                           Future<std::optional<bool>> closed) {
  std::optional<std::string> token;
  // Kept and thrown again further down, because C++ allows no co_await inside a catch handler and
  // the sheet has to close first. Exceptions of other kinds leave at once.
  std::exception_ptr failure;
  try {
    token = co_await attempt->result();
  } catch (const GoogleAuthFailure&) {
    failure = std::current_exception();
  }
  co_await closed;
  if (!attempt->cancelled()) co_await WindowChannel::activate();
  if (failure) std::rethrow_exception(failure);
  co_return token;
}

}  // namespace

GoogleBrowserSheet::GoogleBrowserSheet(std::shared_ptr<GoogleBrowserSignIn> attempt)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), attempt_(std::move(attempt)) {
  setSheetTitle(title_, "Continue in your browser");
  setSheetText(text_,
               "Choose your Google account in the browser tab that just opened. This closes by itself once you are "
               "signed in.");
  pack_start(title_, false, false);
  text_.set_margin_top(8);
  pack_start(text_, false, false);

  spinner_.set_size_request(16, 16);
  spinner_.start();
  waitingText_.set_text("Waiting for Google");
  applyTextStyle(waitingText_, AppText::bodyFace(500, 13, 18, {.color = AppColors::textSecondary()}));
  openAgain_ = std::make_unique<AppTextButton>(
      AppTextButton::Options{.label = "Open the page again", .onTap = [this] { openAgain(); }});
  waiting_.pack_start(spinner_, false, false);
  waiting_.pack_start(waitingText_, false, false);
  waiting_.pack_start(*openAgain_, false, false);
  waiting_.set_halign(Gtk::ALIGN_CENTER);
  waiting_.set_margin_top(18);
  pack_start(waiting_, false, false);

  cancel_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Cancel", .onTap = [this] { cancel(); }, .color = AppColors::textSecondary()});
  cancel_->set_halign(Gtk::ALIGN_CENTER);
  cancel_->set_margin_top(14);
  pack_start(*cancel_, false, false);
  show_all();
  // From the loop: an attempt that has already ended closes the sheet only once the sheet stands in its route.
  postToMain(alive_.watch(), [this] { spawn("google", "sheet", closeWhenDone(), alive_.token()); });
}

GoogleBrowserSheet::~GoogleBrowserSheet() = default;

void GoogleBrowserSheet::openAgain() { spawn("google", "open again", attempt_->openAgain()); }

// Closes the sheet without a value; the attempt itself is then cancelled by cancelWhenClosed.
void GoogleBrowserSheet::cancel() { popModal(*this); }

Task<void> GoogleBrowserSheet::closeWhenDone() {
  // Taken into the coroutine's frame before the first await, since afterwards alive_ may have gone
  // with the sheet.
  const AliveWatch alive = alive_.watch();
  try {
    co_await attempt_->result();
  } catch (const Cancelled&) {
    // Has to stand before the catch-all, which would swallow the cancellation and go on to
    // popModal.
    throw;
  } catch (...) {
    // Any ending closes the sheet; the caller reads the failure from the attempt.
  }
  // popModal leaves the sheet open while another route covers it; the result still reaches the caller.
  if (alive) popModal(*this, true);
}

Task<std::optional<std::string>> googleIdToken(Gtk::Widget& context, GoogleStarter start) {
  // This function is no coroutine itself: the attempt starts and the sheet is asked for at the
  // call, not when the returned task is awaited.
  std::shared_ptr<GoogleBrowserSignIn> attempt = start ? start() : GoogleAuth::startInBrowser(clockOf(context));
  // The builder holds attempt by reference, so it has to run before attempt is moved away at the
  // end of this function.
  auto closed = showAppSheet<bool>(context, [&attempt] {
    return std::make_unique<AppSheet>(std::make_unique<GoogleBrowserSheet>(attempt));
  });
  // Takes copies of the attempt and the future, as roundTrip below waits for the same closing.
  spawn("google", "sheet closed", cancelWhenClosed(attempt, closed));
  return roundTrip(std::move(attempt), std::move(closed));
}

}  // namespace zelvo::ui
