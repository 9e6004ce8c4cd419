/*
 * Coroutines that move the window between accounts: resume a parked one, park the current one to
 * add another, or sign one out. They read the AppState from the widget they are given and stop
 * quietly when there is none. After that come the checks, a confirmation where one is asked for,
 * the wait on the account state, and last the navigation or toast. A view can be destroyed during
 * a wait, so what is needed afterwards is held through a WidgetWatch, or an AliveWatch in
 * signOutFromScreen, and tested again before use.
 */
#include "ui/screens/account/account_moves.h"

#include <gtkmm/widget.h>

#include "core/api/account_vault.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

void warnByToast(Gtk::Widget& context, std::string text) {
  Toast::show(context, std::move(text), Toast::warning());
}

// The entry at sign-in over the root navigator taken before the wait.
void leaveForEntry(WidgetWatch& rootWatch, const char* flow) {
  // Null when the navigator was destroyed during the wait; there is then nothing to open the entry
  // from, so it is only logged.
  if (Gtk::Widget* navigator = rootWatch.get()) {
    Pages::run(ActionKey::goToEntry, {.from = navigator});
  } else {
    debugLog("accounts", std::string(flow) + ": the window went before the entry could open");
  }
}

}  // namespace

std::string signOutMessage(const std::optional<std::string>& nextLabel) {
  if (nextLabel) return "Your phones keep running. " + *nextLabel + " stays signed in here, and the app moves on to it.";
  return "Your phones keep running. You will need to sign in again to reach them.";
}

// The id is taken by value so the coroutine frame owns it, and the context is not touched after
// the wait, so no watch is needed.
Task<void> switchToAccount(Gtk::Widget& context, std::string id) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  Toast::dismiss();
  co_await state->account().switchAccount(std::move(id));
}

Task<void> addAnotherAccount(Gtk::Widget& context) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  if (!state->account().canAddAccount()) {
    warnByToast(context, "Up to 5 accounts can be signed in here. Sign one out first.");
    co_return;
  }
  // The root navigator outlives this view, which the next steps take away.
  Navigator* root = Navigator::rootOf(context);
  if (!root) co_return;
  WidgetWatch rootWatch(root);
  Toast::dismiss();
  co_await state->account().beginAddAccount();
  // The entry opens when an account was parked (addingFrom is set) or when nobody is signed in any
  // more.
  if (state->signedIn() && !state->account().addingFrom()) {
    // Nothing was parked: a sign-in now would replace this account's tokens and drop it from this computer.
    if (Gtk::Widget* navigator = rootWatch.get()) warnByToast(*navigator, "Something went wrong.");
    co_return;
  }
  leaveForEntry(rootWatch, "add account");
}

Task<void> signOutThisAccount(Gtk::Widget& context) {
  WidgetWatch watch(&context);
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  std::optional<std::string> next;
  // Copied out before the sheet opens; with no other account it stays empty and the message says a
  // new sign-in will be needed.
  if (!state->account().others().empty()) next = state->account().others().front().label();
  // Made before the wait: GCC 12 mishandles aggregate temporaries inside a co_await expression.
  ConfirmationOptions options;
  options.destructive = true;
  auto asked = showConfirmationSheet(context, "Log out?", signOutMessage(next), "Log out", std::move(options));
  const bool confirmed = co_await asked;
  // A yes is dropped when the view was destroyed or unmapped under the sheet, because the root
  // navigator is looked up from it.
  Gtk::Widget* still = watch.shown();
  if (!confirmed || !still) co_return;
  Toast::dismiss();
  Navigator* root = Navigator::rootOf(*still);
  if (!root) co_return;
  // A second watch for the second wait: signing out can take this view away, and the entry opens
  // from the root.
  WidgetWatch rootWatch(root);
  const bool continued = co_await state->signOutAndContinue();
  if (continued) co_return;  // the home hook has taken the window to the next account
  leaveForEntry(rootWatch, "sign-out");
}

Task<void> signOutOtherAccount(Gtk::Widget& context, api::ParkedAccount account) {
  WidgetWatch watch(&context);
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  const std::string label = account.label();
  ConfirmationOptions options;
  options.destructive = true;
  auto asked = showConfirmationSheet(
      context, "Sign out of " + label + "?",
      "It stops getting notifications here, and signing in again needs its password. Its phones keep running.",
      "Sign out", std::move(options));
  const bool confirmed = co_await asked;
  // Unlike signOutThisAccount, a confirmed sign-out goes ahead even if the view has gone; the view
  // is needed just for the toast at the end.
  if (!confirmed) co_return;
  co_await state->account().removeOtherAccount(account.id);
  if (Gtk::Widget* still = watch.shown()) Toast::show(*still, "Signed out of " + label);
}

Task<void> signOutFromScreen(Gtk::Widget& screen, AliveWatch alive, bool& busy, std::function<void()> refresh,
                             std::string area, SignOutEnd end) {
  AppState* state = AppScope::read(screen);
  if (!state || busy) co_return;
  busy = true;
  refresh();
  // A failure is logged and falls through, so the screen leaves its busy state and can be used to
  // try again.
  try {
    if (end == SignOutEnd::continueWithNext) {
      co_await state->signOutAndContinue();
    } else {
      co_await state->signOutApp();
    }
  } catch (const std::exception& error) {
    debugLog(area, std::string("sign-out failed (") + error.what() + ")");
  }
  // The busy flag is a reference and refresh may reach into the screen, so neither is touched once
  // the screen is gone.
  if (!alive) co_return;
  busy = false;
  refresh();
}

}  // namespace zelvo::ui
