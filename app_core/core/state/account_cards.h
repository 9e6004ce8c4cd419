#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api_transport.h"
#include "core/api/local_store.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"

namespace zelvo {

// Who an account is, as shown before the service answers: its name, e-mail and (when small enough) avatar.
struct AccountCard {
  std::string name;
  std::string email;
  std::optional<std::string> etag;
  std::optional<api::Bytes> avatar;  // none also when the kept text was not valid Base64

  bool operator==(const AccountCard&) const = default;
};

// The "account_cards" record: {"current": account id or null, "cards": {id: {"name", "email", "etag", "avatar"}}}.
// Read once per owner; a text that would not change is not written again. Never fails its callers: failures are
// logged under "account card".
class AccountCards {
 public:
  static constexpr const char* kKey = "account_cards";
  static constexpr std::size_t kAvatarLimit = 262144;

  explicit AccountCards(api::LocalStore store) : store_(std::move(store)) {}

  // Reads the record the first time; later calls wait for that read.
  [[nodiscard]] Task<void> read();
  std::optional<AccountCard> card(const std::string& account) const;
  const std::optional<std::string>& current() const { return current_; }

  // Sets the account's card and makes it current, keeping only the cards of `account` and `keep`.
  [[nodiscard]] Task<void> write(std::string account, AccountCard card, std::vector<std::string> keep);
  // Removes the account's card; nothing is written when it had none.
  [[nodiscard]] Task<void> drop(std::string account);

  // Strict Base64 (standard alphabet, padded); none for anything else.
  static std::optional<api::Bytes> decodeBase64(const std::string& text);

 private:
  [[nodiscard]] Task<void> readOnce();
  std::string encoded() const;

  api::LocalStore store_;
  nlohmann::ordered_json cards_ = nlohmann::ordered_json::object();
  std::optional<std::string> current_;
  std::optional<std::string> written_;
  std::optional<Future<void>> reading_;
};

}  // namespace zelvo
