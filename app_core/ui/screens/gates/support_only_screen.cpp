/*
 * Runs the screen shown in place of the app while an account is held to support. The constructor
 * lays out all widgets once; afterwards refresh() rewrites their texts and visibility from the app
 * state and the screen's own flags. Watchers on the account, the session and the support store
 * call it, and so do the mail and check tasks when they change a flag. Each refresh ends by
 * looking for a waiting support link, which is opened later from an idle callback. Tasks take an
 * alive watch before they suspend, because the gate may have destroyed the screen by the time they
 * resume.
 */
#include "ui/screens/gates/support_only_screen.h"

#include <glibmm/main.h>

#include "core/account/gate_words.h"
#include "core/app_info.h"
#include "core/platform/launcher.h"
#include "core/shell/sidebar_counts.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/screens/account/account_moves.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

SupportOnlyScreen::SupportOnlyScreen() {
  set_name("support-only-screen");
  addOwned(roundBadge(icons::shield), 8);
  addTitle("Your account is suspended", 18);
  message_ = &addText("", AppText::bodyFace(400, 14, 21, {.color = AppColors::textSecondary()}), 10, true);

  addOwned(std::make_unique<PrimaryButton>(PrimaryButton::Options{
               .label = "Contact support", .onPressed = [this] { contactSupport(); }, .icon = &icons::headset}),
           28);
  replies_ = &addText("", AppText::bodyFace(600, 13, 18, {.color = AppColors::accent()}), 10);
  // Keeps a show_all() on a parent from revealing the line; only refresh() decides whether it
  // shows.
  replies_->set_no_show_all(true);
  addOwned(std::make_unique<SecondaryButton>(SecondaryButton::Options{
               .label = "Email support", .onPressed = [this] { emailSupport(); }, .icon = &icons::chat}),
           12);

  auto mailNote = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  mailNote_ = &addOwned(std::move(mailNote), 12);
  auto* mailText = Gtk::manage(new Gtk::Label("Nothing here could open mail. Write to:"));
  mailText->set_justify(Gtk::JUSTIFY_CENTER);
  applyTextStyle(*mailText, AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}));
  mailNote_->pack_start(*mailText, false, false);
  mailAddress_ = Gtk::manage(new Gtk::Label());
  mailAddress_->set_selectable(true);
  applyTextStyle(*mailAddress_, AppText::bodyFace(600, 13, 18));
  mailNote_->pack_start(*mailAddress_, false, false);
  // The children are shown before the flag is set, because show_all() on a widget with no-show-all
  // does nothing. From then on showing or hiding the box alone is enough.
  mailNote_->show_all();
  mailNote_->set_no_show_all(true);
  mailNote_->hide();

  auto actions = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
  actions->set_halign(Gtk::ALIGN_CENTER);
  // The slots sit in the actions box rather than directly in the column, so keep() holds them for
  // the page and they are packed by hand.
  check_ = &keep(std::make_unique<TextButtonSlot>());
  signOut_ = &keep(std::make_unique<TextButtonSlot>());
  actions->pack_start(*check_, false, false);
  actions->pack_start(*signOut_, false, false);
  actions->show_all();
  addOwned(std::move(actions), 16);
  note_ = &addText("", AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), 6);
  note_->set_no_show_all(true);

  accounts_ = &addOwned(std::make_unique<RememberedAccounts>(), 0);
  signedInAs_ = &addText("", AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), 24);
  signedInAs_->set_no_show_all(true);

  // The watchers come after the widgets, since refresh() uses every widget pointer without
  // checking it.
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  sessionWatch_.emplace(watchSession(
      *this,
      [](AppState& state) {
        // The pending link is among the watched facts because refresh() is also what picks it up;
        // the message and address are there because the screen displays them.
        const auto& suspension = state.suspension();
        return SessionFacts{suspension ? std::optional(suspension->message) : std::nullopt,
                            suspension ? std::optional(suspension->supportEmail) : std::nullopt,
                            state.pendingLink};
      },
      [this] { refresh(); }));
  repliesWatch_.emplace(AppScope::select<SupportChanged>(
      *this, [](AppState& state) -> EventStream<SupportChanged>& { return state.support().changes(); },
      [](AppState& state) { return shell::supportUnreadCount(state); }, [this] { refresh(); }));
  refresh();
}

SupportOnlyScreen::~SupportOnlyScreen() {
  // The idle callback captures this and has to be cut before the screen goes; the watchers follow
  // for the same reason.
  linkLater_.disconnect();
  repliesWatch_.reset();
  sessionWatch_.reset();
  watch_.reset();
}

// Goes by visibility rather than text, so a hidden line gives none instead of an empty string.
std::optional<std::string> SupportOnlyScreen::repliesLine() const {
  if (!replies_->get_visible()) return std::nullopt;
  return replies_->get_text();
}

// Prefers the address that came with the suspension and falls back to the built-in one when there
// is no state or no suspension.
std::string SupportOnlyScreen::supportAddress() const {
  const AppState* state = AppScope::read(*this);
  if (state && state->suspension()) return state->suspension()->supportEmail;
  return std::string(kSupportEmail);
}

// Can run at any time and any number of times, as it derives everything anew. Without the state it
// leaves the screen as it was.
void SupportOnlyScreen::refresh() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  message_->set_text(state->suspension() ? state->suspension()->message : std::string());
  const auto replies = account::supportReplyNote(shell::supportUnreadCount(*state));
  replies_->set_text(replies.value_or(""));
  replies_->set_visible(replies.has_value());
  mailAddress_->set_text(supportAddress());
  mailNote_->set_visible(mailFailed_);
  // A face without an action is how the slot is disabled, so while the check runs the button
  // cannot be tapped. Signing out below works the same way.
  check_->set(checking_ ? TextButtonSlot::Face{.label = "Checking…"}
                        : TextButtonSlot::Face{.label = "Check again", .onTap = [this] { checkAgain(); }});
  signOut_->set(signingOut_ ? TextButtonSlot::Face{.label = "Signing out…"}
                            : TextButtonSlot::Face{.label = "Sign out",
                                                   .onTap = [this] { spawn("support only", "sign out", runSignOut()); },
                                                   .color = AppColors::textSecondary()});
  note_->set_text(checkNote_.value_or(""));
  note_->set_visible(checkNote_.has_value());
  accounts_->update(*state);
  signedInAs_->set_text("Signed in as " + state->account().accountEmail());
  // With no e-mail known the line is hidden, as it would otherwise end after "Signed in as".
  signedInAs_->set_visible(!state->account().accountEmail().empty());
  takeSupportLink();
}

void SupportOnlyScreen::contactSupport() { pushScreen(*this, Pages::build(PageKey::support, {.from = this})); }

void SupportOnlyScreen::emailSupport() { spawn("support only", "mail", runEmail(supportAddress())); }

void SupportOnlyScreen::checkAgain() {
  // The button is disabled during a check, but this method is public and can be called without it.
  if (checking_) return;
  spawn("support only", "check", runCheck());
}

// Support links open over this screen once the frame is drawn; other kinds stay for the shell.
void SupportOnlyScreen::takeSupportLink() {
  // refresh() may run several times before the idle callback does; the flag keeps it to one
  // callback.
  if (linkScheduled_) return;
  AppState* state = AppScope::read(*this);
  if (!state || !state->pendingLink) return;
  const auto& link = *state->pendingLink;
  // Returning here leaves a link of another kind untouched in the state.
  if (!std::holds_alternative<api::TicketLink>(link) && !std::holds_alternative<api::SupportLink>(link)) return;
  linkScheduled_ = true;
  linkLater_ = Glib::signal_idle().connect([this] {
    linkScheduled_ = false;
    // The state is read again because the link may have been taken since the callback was queued.
    // If the screen is not mapped, the link stays pending and the next refresh() schedules another
    // try.
    AppState* now = AppScope::read(*this);
    if (!now || !now->pendingLink || !get_mapped()) return false;
    api::AppLinkTarget target = std::move(*now->takePendingLink());
    if (const auto* ticket = std::get_if<api::TicketLink>(&target)) {
      Pages::run(ActionKey::openSupportThread, {.from = this, .code = ticket->ticketId});
    } else if (std::holds_alternative<api::SupportLink>(target)) {
      contactSupport();
    }
    return false;
  });
}

// The address is taken by value, so it lives in the coroutine while the launcher is awaited. After
// a failure mailFailed_ is never cleared, so the written address stays for as long as the screen
// does.
Task<void> SupportOnlyScreen::runEmail(std::string address) {
  const AliveWatch alive = alive_.watch();
  const bool opened = co_await Launcher::open("mailto:" + address);
  if (opened || !alive) co_return;
  mailFailed_ = true;
  refresh();
}

Task<void> SupportOnlyScreen::runCheck() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  // The flag is set and the old note dropped before the wait, so the button reads "Checking…" and
  // the last answer does not pass for the new one.
  checking_ = true;
  checkNote_.reset();
  refresh();
  // Stays empty when the check throws, which gives supportCheckNote() a third case beside still
  // held and no longer held.
  std::optional<bool> stillHeld;
  try {
    stillHeld = co_await state->recheckSupportOnly();
  } catch (const std::exception& error) {
    debugLog("support only", std::string("check failed (") + error.what() + ")");
  }
  // A check that lifts the suspension can lead the gate to take this screen down, so no member is
  // touched before this test.
  if (!alive) co_return;
  checking_ = false;
  checkNote_ = account::supportCheckNote(stillHeld);
  refresh();
}

// Not a coroutine itself: it passes on the task of the shared sign-out helper, with the alive
// watch, the flag that refresh() reads and a way to redraw.
Task<void> SupportOnlyScreen::runSignOut() {
  return signOutFromScreen(*this, alive_.watch(), signingOut_, [this] { refresh(); }, "support only", SignOutEnd::continueWithNext);
}

}  // namespace zelvo::ui
