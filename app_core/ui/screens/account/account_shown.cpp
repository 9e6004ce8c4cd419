/*
 * Takes a snapshot of the account as plain values and uses it as the selector of a watch, so a
 * page's wake-up depends on comparing two snapshots.
 */
#include "ui/screens/account/account_shown.h"

#include "core/state/app_state.h"

namespace zelvo::ui {

// A field added to AccountShown has to be filled in here too, or it keeps its default and its
// changes go unnoticed.
AccountShown accountShown(AppState& state) {
  const AccountStore& account = state.account();
  AccountShown shown;
  shown.signedIn = state.signedIn();
  shown.id = account.accountId();
  shown.name = account.accountName();
  shown.email = account.accountEmail();
  shown.number = account.accountNumber();
  shown.hasPassword = account.hasPassword();
  shown.twoFactor = account.twoFactorEnabled();
  shown.emailTwoFactor = account.emailTwoFactorEnabled();
  shown.emailVerified = account.emailVerified();
  shown.dateOfBirthRequired = account.dateOfBirthRequired();
  shown.passkeyCount = account.passkeyCount();
  shown.loaded = account.accountLoaded();
  shown.avatar = account.avatar();
  // Only the id and label of a parked account count when snapshots are compared.
  for (const api::ParkedAccount& other : account.others()) shown.others.emplace_back(other.id, other.label());
  shown.addingFrom = account.addingFrom();
  shown.canAdd = account.canAddAccount();
  return shown;
}

AccountWatch watchAccount(Gtk::Widget& dependent, std::function<void()> onChange) {
  return AppScope::select<AccountChanged>(
      dependent, [](AppState& state) -> EventStream<AccountChanged>& { return state.account().changes(); },
      accountShown, std::move(onChange));
}

}  // namespace zelvo::ui
