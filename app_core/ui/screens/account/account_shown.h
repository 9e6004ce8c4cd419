#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/state/account_store.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

// What the account pages show of the account: a page that watches it is woken when any of it changes, and not by
// notices that leave it as it was.
struct AccountShown {
  bool signedIn = false;
  std::optional<std::string> id;
  std::string name;
  std::string email;
  std::optional<std::int64_t> number;
  bool hasPassword = false;
  bool twoFactor = false;
  bool emailTwoFactor = false;
  bool emailVerified = false;
  bool dateOfBirthRequired = false;
  std::int64_t passkeyCount = 0;
  bool loaded = false;
  std::optional<api::Bytes> avatar;
  std::vector<std::pair<std::string, std::string>> others;  // id, label
  std::optional<std::string> addingFrom;
  bool canAdd = false;

  bool operator==(const AccountShown&) const = default;
};

AccountShown accountShown(AppState& state);

using AccountWatch = AppScope::Selected<AccountChanged, AccountShown>;

// Watches what `dependent` shows of the nearest state's account; `onChange` runs when it changes.
[[nodiscard]] AccountWatch watchAccount(Gtk::Widget& dependent, std::function<void()> onChange);

}  // namespace zelvo::ui
