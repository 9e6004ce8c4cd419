/*
 * Runs the screen that blocks a build too old to use and offers the way to a newer one. The button
 * starts runUpdate(), which downloads and restarts where the app can update itself and otherwise
 * opens the website. Progress is not kept here: it lives in the releases store, whose watcher
 * calls refresh() to redraw the button, while the screen holds only flags for a failed download,
 * an address that would not open and a running sign-out. Tasks check an alive watch after waiting
 * and before they touch the screen again.
 */
#include "ui/screens/gates/update_required_screen.h"

#include "core/account/gate_words.h"
#include "core/api/client_identity.h"
#include "core/platform/launcher.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/screens/account/account_moves.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

UpdateRequiredScreen::UpdateRequiredScreen() {
  set_name("update-required-screen");
  auto mark = std::make_unique<BrandMark>(56);
  mark->set_halign(Gtk::ALIGN_CENTER);
  addOwned(std::move(mark), 24);
  addTitle("Time for an update", 20);
  message_ = &addText("", AppText::bodyFace(400, 14, 21, {.color = AppColors::textSecondary()}), 10);

  // Made with a label only; refresh() gives it its action, icon and enabled state.
  auto button = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Update Zelvo Cloud"});
  button_ = &addOwned(std::move(button), 28);

  auto failure = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  failure_ = &addOwned(std::move(failure), 14);
  auto failureText = std::make_unique<Gtk::Label>("The download did not finish. Check your connection and try again.");
  failureText->set_line_wrap(true);
  failureText->set_max_width_chars(1);
  failureText->set_justify(Gtk::JUSTIFY_CENTER);
  applyTextStyle(*failureText, AppText::bodyFace(400, 13, 18, {.color = AppColors::error()}));
  // The plain label is handed to its GTK parent to free, while the link button below stays owned
  // by the page through keep().
  failure_->pack_start(*Gtk::manage(failureText.release()), false, false);
  auto link = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Get it from the website", .onTap = [this] { openWebsite(); }, .isLink = true});
  link->set_halign(Gtk::ALIGN_CENTER);
  failure_->pack_start(keep(std::move(link)), false, false);
  // Shows the children first and sets the flag after, as show_all() would skip a box that already
  // has it. refresh() then toggles the whole box.
  failure_->show_all();
  failure_->set_no_show_all(true);

  auto addressNote = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  addressNote_ = &addOwned(std::move(addressNote), 14);
  auto addressText = std::make_unique<Gtk::Label>("Nothing here could open that. The address is:");
  addressText->set_line_wrap(true);
  addressText->set_max_width_chars(1);
  addressText->set_justify(Gtk::JUSTIFY_CENTER);
  applyTextStyle(*addressText, AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}));
  addressNote_->pack_start(*Gtk::manage(addressText.release()), false, false);
  address_ = Gtk::manage(new Gtk::Label());
  address_->set_selectable(true);
  address_->set_line_wrap(true);
  // A web address has few spaces to break at, so it may wrap at any character instead of running
  // past the column.
  address_->set_line_wrap_mode(Pango::WRAP_CHAR);
  address_->set_max_width_chars(1);
  address_->set_justify(Gtk::JUSTIFY_CENTER);
  applyTextStyle(*address_, AppText::monoFace(12.5, 18));
  addressNote_->pack_start(*address_, false, false);
  addressNote_->show_all();
  addressNote_->set_no_show_all(true);

  auto signOut = std::make_unique<TextButtonSlot>();
  signOut->set_halign(Gtk::ALIGN_CENTER);
  signOut_ = &addOwned(std::move(signOut), 16);
  // Sign-out is offered only to a signed-in user, so its visibility is left to refresh() and kept
  // out of reach of a parent's show_all().
  signOut_->set_no_show_all(true);
  footer_ = &addText("", AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), 28);

  watch_.emplace(watchSession(
      *this, [](AppState& state) { return state.signedIn(); }, [this] { refresh(); }));
  releaseWatch_.emplace(AppScope::select<ReleasesChanged>(
      *this, [](AppState& state) -> EventStream<ReleasesChanged>& { return state.releases().changes(); },
      [](AppState& state) {
        // Progress and restarting are among the watched facts so that the button follows a
        // download as it runs, not only its start and end.
        const ReleasesStore& releases = state.releases();
        return ReleaseFacts{releases.updateRequired(), releases.release(), releases.downloadProgress(),
                            releases.restarting()};
      },
      [this] { refresh(); }));
  refresh();
}

UpdateRequiredScreen::~UpdateRequiredScreen() {
  // Both watchers call refresh(), so they are dropped before the widgets it writes to.
  releaseWatch_.reset();
  watch_.reset();
}

// Returns the text refresh() last computed rather than asking the button widget for it.
std::string UpdateRequiredScreen::buttonLabel() const { return buttonText_; }

bool UpdateRequiredScreen::buttonEnabled() const { return buttonOn_; }

// Without the state there is no release to take an address from, so updateWebsite() gets none and
// has only the site's origin to work with.
std::string UpdateRequiredScreen::website() const {
  AppState* state = AppScope::read(*this);
  return account::updateWebsite(state ? state->releases().release() : std::nullopt, Site::kOrigin);
}

void UpdateRequiredScreen::refresh() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  const ReleasesStore& releases = state->releases();
  const auto& release = releases.release();
  const bool restarting = releases.restarting();
  const std::optional<double> progress = releases.downloadProgress();
  // Having a progress value at all counts as running, so a download that has just begun at 0.0
  // already disables the button.
  const bool running = restarting || progress.has_value();
  message_->set_text(account::updateMessage(release));
  buttonText_ = account::updateButtonLabel(restarting, progress);
  buttonOn_ = !running;
  button_->setOptions({.label = buttonText_,
                       .onPressed = [this] { update(); },
                       .icon = &icons::download,
                       .enabled = buttonOn_});
  // An earlier failure stays hidden while a download or restart is under way, even if
  // downloadFailed_ is still set.
  failure_->set_visible(downloadFailed_ && !running);
  address_->set_text(website());
  addressNote_->set_visible(cannotOpen_);
  signOut_->set_visible(state->signedIn());
  signOut_->set(signingOut_ ? TextButtonSlot::Face{.label = "Signing out…"}
                            : TextButtonSlot::Face{.label = "Sign out",
                                                   .onTap = [this] { spawn("update", "sign out", runSignOut()); },
                                                   .color = AppColors::textSecondary()});
  footer_->set_text(account::updateFooter(api::ClientIdentity::appVersion, release));
}

void UpdateRequiredScreen::update() {
  // buttonOn_ is false during a download or restart, so a call that does not come from the button
  // cannot start a second one.
  if (!buttonOn_) return;
  spawn("update", "update", runUpdate());
}

void UpdateRequiredScreen::openWebsite() { spawn("update", "website", runOpenWebsite()); }

// Not bound to the screen's life: a download the screen started goes on when the screen goes.
Task<void> UpdateRequiredScreen::runUpdate() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  ReleasesStore& releases = state->releases();
  // A copy that does not update itself has nothing to download here, so the website is the whole
  // update.
  if (!releases.selfUpdating()) {
    co_await runOpenWebsite();
    co_return;
  }
  // Clears the last failure before the new attempt, so its message does not come back between the
  // steps.
  downloadFailed_ = false;
  refresh();
  // A release that is missing or has no sha256 is loaded before going on; one that already has it
  // skips the request.
  if (!releases.release() || !releases.release()->sha256) co_await releases.loadRelease();
  if (!alive) co_return;
  // Asked only after the loading above, since its result can decide the answer. If there is still
  // nothing to install, the website is opened instead.
  if (!releases.updateAvailable()) {
    co_await runOpenWebsite();
    co_return;
  }
  const bool downloaded = co_await releases.downloadUpdate();
  // There is no alive test before the restart, because this branch uses only the store and must
  // finish even if the screen has gone. The failure branch writes to the screen, so it tests
  // first.
  if (downloaded) {
    co_await releases.restartToUpdate();
    co_return;
  }
  if (!alive) co_return;
  downloadFailed_ = true;
  refresh();
}

// The address is read before the wait, while the screen is sure to exist. When opening fails,
// cannotOpen_ stays set and refresh() shows the address for copying by hand.
Task<void> UpdateRequiredScreen::runOpenWebsite() {
  const AliveWatch alive = alive_.watch();
  const std::string address = website();
  const bool opened = co_await Launcher::open(address);
  if (opened || !alive) co_return;
  cannotOpen_ = true;
  refresh();
}

// Hands the work to the same helper as the support-only screen, but ends with
// SignOutEnd::thisComputer where that one uses continueWithNext.
Task<void> UpdateRequiredScreen::runSignOut() {
  return signOutFromScreen(*this, alive_.watch(), signingOut_, [this] { refresh(); }, "update", SignOutEnd::thisComputer);
}

}  // namespace zelvo::ui
