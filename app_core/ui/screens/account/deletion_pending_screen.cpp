/*
 * Builds the page an account sees while it waits for deletion, and runs its ways out: keeping the
 * account, support and signing out. The constructor lays the widgets out once; refresh() then
 * rewrites whatever can change, and runs again from the three watches on account, purge time and
 * unread support replies. Keeping goes straight to the server or through the identity sheet, and a
 * refusal of the first can lead to the second. The flags keeping_ and signingOut_ carry a running
 * request into the button labels.
 */
#include "ui/screens/account/deletion_pending_screen.h"

#include "core/account/gate_words.h"
#include "core/api/api_exception.h"
#include "core/shell/sidebar_counts.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/screens/account/account_moves.h"
#include "ui/screens/account/confirm_identity_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Empty when there is no suspension, or one without a deletion. Serves both as the selector of
// purgeWatch_ and as the source of the message, so the watch follows the same value the text
// shows.
std::optional<Instant> purgeOf(AppState& state) {
  if (state.suspension() && state.suspension()->deletion) return state.suspension()->deletion->purgeAt;
  return std::nullopt;
}

}  // namespace

DeletionPendingScreen::DeletionPendingScreen() {
  set_name("deletion-pending-screen");
  addOwned(roundBadge(icons::clock), 8);
  addTitle("Your account is being deleted", 18);
  message_ = &addText("", AppText::bodyFace(400, 14, 21, {.color = AppColors::textSecondary()}), 10);
  addText("Keeping it brings back its balance, saved cards, sign-in methods and settings. Your cloud phones were "
          "erased when you asked, and do not come back.",
          AppText::bodyFace(400, 14, 21, {.color = AppColors::textSecondary()}), 10);
  // Starts with a label only; the refresh() at the end of the constructor gives it its callback,
  // icon and enabled state.
  keep_ = &addOwned(std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Keep my account"}), 28);
  addOwned(std::make_unique<SecondaryButton>(SecondaryButton::Options{
               .label = "Contact support", .onPressed = [this] { contactSupport(); }, .icon = &icons::headset}),
           12);
  replies_ = &addText("", AppText::bodyFace(600, 13, 18, {.color = AppColors::accent()}), 10);
  // Keeps a show_all() from above from revealing an empty line; refresh() alone decides when it
  // shows.
  replies_->set_no_show_all(true);
  auto signOut = std::make_unique<TextButtonSlot>();
  signOut->set_halign(Gtk::ALIGN_CENTER);
  signOut_ = &addOwned(std::move(signOut), 12);
  accounts_ = &addOwned(std::make_unique<RememberedAccounts>(), 0);
  signedInAs_ = &addText("", AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), 24);
  signedInAs_->set_no_show_all(true);
  // The watches come after the widgets because their callbacks run refresh(), which uses those
  // pointers unchecked.
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  purgeWatch_.emplace(watchSession(*this, purgeOf, [this] { refresh(); }));
  repliesWatch_.emplace(AppScope::select<SupportChanged>(
      *this, [](AppState& state) -> EventStream<SupportChanged>& { return state.support().changes(); },
      [](AppState& state) { return shell::supportUnreadCount(state); }, [this] { refresh(); }));
  refresh();
}

DeletionPendingScreen::~DeletionPendingScreen() {
  // The callbacks capture this screen, so the watches end before anything else of it is torn down.
  repliesWatch_.reset();
  purgeWatch_.reset();
  watch_.reset();
}

// Goes by visibility, since refresh() hides the label when there is no note; a hidden line reads
// as no value, not as an empty string.
std::optional<std::string> DeletionPendingScreen::repliesLine() const {
  if (!replies_->get_visible()) return std::nullopt;
  return replies_->get_text();
}

void DeletionPendingScreen::refresh() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  message_->set_text(account::deletionPendingMessage(purgeOf(*state)));
  // The options are passed whole each time, so callback and icon must be repeated here along with
  // the label and enabled state.
  keep_->setOptions({.label = keepLabel(), .onPressed = [this] { keep(); }, .icon = &icons::checkMark,
                     .enabled = !keeping_});
  const auto replies = account::supportReplyNote(shell::supportUnreadCount(*state));
  replies_->set_text(replies.value_or(""));
  replies_->set_visible(replies.has_value());
  // The "Signing out…" face has no onTap, so a second press cannot start another sign-out.
  signOut_->set(signingOut_ ? TextButtonSlot::Face{.label = "Signing out…"}
                            : TextButtonSlot::Face{.label = "Sign out",
                                                   .onTap = [this] { spawn("deletion", "sign out", runSignOut()); },
                                                   .color = AppColors::textSecondary()});
  accounts_->update(*state);
  signedInAs_->set_text("Signed in as " + state->account().accountEmail());
  signedInAs_->set_visible(!state->account().accountEmail().empty());
}

void DeletionPendingScreen::keep() {
  // Also covers callers other than the button, which refresh() disables while keeping_ is set.
  if (keeping_) return;
  spawn("deletion", "keep", runKeep());
}

void DeletionPendingScreen::contactSupport() { pushScreen(*this, Pages::build(PageKey::support, {.from = this})); }

Task<void> DeletionPendingScreen::runKeep() {
  // Taken before the first wait, because the screen may be destroyed while the request runs.
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  if (state->account().hasPassword() || state->account().twoFactorEnabled()) {
    co_await keepWithIdentity(false, false);
    co_return;
  }
  keeping_ = true;
  refresh();
  // The outcome is stored because C++ allows no co_await inside a catch block, and one of the
  // follow-ups has to wait for the sheet.
  std::optional<api::ApiException> refused;
  bool failed = false;
  try {
    co_await state->account().cancelAccountDeletion(std::nullopt, std::nullopt);
  } catch (const api::ApiException& error) {
    refused = error;
  } catch (const std::exception& error) {
    debugLog("deletion", std::string("not kept (") + error.what() + ")");
    failed = true;
  }
  // No member may be touched after the wait until this check has passed.
  if (!alive) co_return;
  keeping_ = false;
  refresh();
  // The server may ask for proof the local account state did not call for. "twofactor_required"
  // opens the sheet with (true, false), "invalid_credentials" with (false, true); other codes just
  // toast their message.
  if (refused && (refused->code() == "twofactor_required" || refused->code() == "invalid_credentials")) {
    co_await keepWithIdentity(refused->code() == "twofactor_required", refused->code() == "invalid_credentials");
  } else if (refused) {
    Toast::show(*this, refused->message(), Toast::failure());
  } else if (failed) {
    Toast::show(*this, "Couldn't keep it just now. Try again in a moment.", Toast::failure());
  }
}

Task<void> DeletionPendingScreen::keepWithIdentity(bool forceCode, bool forcePassword) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  IdentityRequest request{.message = "The same as when you asked to delete it.",
                          .actionLabel = "Keep my account",
                          .busyLabel = "Keeping…",
                          .destructive = false,
                          .forceCode = forceCode,
                          .forcePassword = forcePassword};
  ConfirmIdentitySheet::Action action = [state](std::optional<std::string> password,
                                                std::optional<std::string> code) -> Task<void> {
    // Code goes first and password second, the reverse of the lambda's own parameters. Both have
    // the same type, so a swap would still compile.
    co_await state->account().cancelAccountDeletion(std::move(code), std::move(password));
  };
  Task<bool> asked = confirmIdentity(*this, *state, std::move(request), std::move(action));
  co_await std::move(asked);
}

Task<void> DeletionPendingScreen::runSignOut() {
  return signOutFromScreen(*this, alive_.watch(), signingOut_, [this] { refresh(); }, "deletion", SignOutEnd::continueWithNext);
}

}  // namespace zelvo::ui
