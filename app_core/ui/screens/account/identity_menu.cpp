/*
 * Shows the pop-up menu of the signed-in person and carries out the choice. showIdentityMenu()
 * copies what it needs from the app state into IdentityFacts, identityMenuEntries() turns those
 * facts into rows without touching the state, and openMenu() turns the menu's callback into a
 * future that can be awaited. The answer then returns to showIdentityMenu(), which opens a page or
 * signs out, provided the widget that asked is still shown.
 */
#include "ui/screens/account/identity_menu.h"

#include <gtkmm/widget.h>

#include "core/shell/sidebar_counts.h"
#include "core/state/app_state.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/completer.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/account_moves.h"

namespace zelvo::ui {
namespace {

constexpr double kIdentityMenuWidth = 260;

// Only the menu's callback holds the producer, so a menu that goes without answering still ends the wait.
Future<std::optional<IdentityAction>> openMenu(Gtk::Widget& context, double x, double y, const IdentityFacts& facts) {
  Completer<std::optional<IdentityAction>> chosen;
  // Taken before the menu opens, so an answer is caught however early the callback runs.
  auto future = chosen.future();
  showAppMenu<IdentityAction>(context, x, y, identityMenuEntries(facts),
                              AppMenuOptions<IdentityAction>{.width = kIdentityMenuWidth},
                              [chosen](std::optional<IdentityAction> value) mutable {
                                // A completer takes one value, so a further call from the menu is
                                // ignored.
                                if (!chosen.isCompleted()) chosen.complete(value);
                              });
  return future;
}

}  // namespace

std::vector<AppMenuEntry<IdentityAction>> identityMenuEntries(const IdentityFacts& facts) {
  using enum IdentityAction;
  std::vector<AppMenuEntry<IdentityAction>> entries;
  // A name of spaces alone trims to nothing and gets no row. Otherwise it heads the menu as a
  // disabled entry without a value, so it cannot be chosen.
  if (const std::string name(trimWhitespace(facts.displayName)); !name.empty()) {
    entries.push_back({.label = name, .enabled = false});
  }
  // An unknown balance shows "-", which keeps it apart from a known balance of zero, formatted as
  // a price.
  if (facts.walletSupported) {
    entries.push_back({.label = "Balance",
                       .value = balance,
                       .icon = &icons::card,
                       .hint = facts.balanceCents ? Fmt::priceCents(*facts.balanceCents) : std::string("-")});
  }
  entries.push_back({.label = "Account", .value = account, .icon = &icons::person});
  entries.push_back({.label = "Settings", .value = settings, .icon = &icons::gear, .hint = std::string("Ctrl+,")});
  AppMenuEntry<IdentityAction> supportRow{.label = "Support", .value = support, .icon = &icons::headset};
  // With 3 unread the hint reads "3 new"; with none the row has no hint.
  if (facts.supportUnread > 0) supportRow.hint = std::to_string(facts.supportUnread) + " new";
  entries.push_back(std::move(supportRow));
  entries.push_back({.label = "Legal", .value = legal, .icon = &icons::document});
  entries.push_back({.label = "Log out", .value = logOut, .icon = &icons::power, .destructive = true});
  return entries;
}

Task<void> showIdentityMenu(Gtk::Widget& context, double globalX, double globalY) {
  // Set up before the wait, since the menu can outlast the widget it was opened from.
  WidgetWatch watch(&context);
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  // The wallet read serves the next opening; this one shows what is known now.
  state->wallet().loadWalletSoon();
  const IdentityFacts facts{.displayName = state->account().displayName(),
                            .walletSupported = state->wallet().walletOffered(),
                            .balanceCents = state->wallet().balanceCents(),
                            .supportUnread = shell::supportUnreadCount(*state)};

  const std::optional<IdentityAction> action = co_await openMenu(context, globalX, globalY, facts);
  // From here on `still` replaces `context`, whose reference may no longer be valid after the
  // wait.
  Gtk::Widget* still = watch.shown();
  if (!action || !still) co_return;
  switch (*action) {
    case IdentityAction::balance:
      Pages::run(ActionKey::goHome, {.tab = "wallet", .from = still});
      break;
    case IdentityAction::account:
      Pages::run(ActionKey::openSettings, {.tab = "profile", .from = still});
      break;
    case IdentityAction::settings:
      Pages::run(ActionKey::openSettings, {.tab = "appearance", .from = still});
      break;
    case IdentityAction::support:
      Pages::run(ActionKey::openSettings, {.tab = "support", .from = still});
      break;
    case IdentityAction::legal:
      Pages::run(ActionKey::showLegalSheet, {.from = still});
      break;
    case IdentityAction::logOut:
      // Awaited, so the menu's task ends only after the sign-out has.
      co_await signOutThisAccount(*still);
      break;
  }
}

}  // namespace zelvo::ui
