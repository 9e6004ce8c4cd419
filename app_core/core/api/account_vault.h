#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/auth_tokens.h"
#include "core/api/key_value_store.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/time.h"

namespace zelvo::api {

// An account kept signed in beside the current one. Its tokens always carry its own id.
struct ParkedAccount {
  std::string id;
  std::string email;
  std::string name;  // empty when unknown
  AuthTokens tokens;
  std::optional<Instant> refreshedAt;  // when the vault's update last renewed the tokens

  // The trimmed name, else the e-mail address.
  std::string label() const;

  // {"id", "email", "name", "tokens", "refreshed_at" (UTC, only when known)}.
  nlohmann::ordered_json toJson() const;
  // None when the value is not an object with text "id" and "email" and readable "tokens".
  static std::optional<ParkedAccount> fromJson(const nlohmann::json& value);

  bool operator==(const ParkedAccount&) const = default;
};

// The remembered accounts, most recently parked first, under the key "parked_accounts" (or in memory without a
// store). Each operation reads, changes and rewrites the whole list; callers run them one after another.
class AccountVault {
 public:
  AccountVault();  // in memory only
  explicit AccountVault(std::unique_ptr<KeyValueStore> store, Clock& clock = appClock());

  Task<std::vector<ParkedAccount>> list();
  // Puts the account first, dropping older entries with its id.
  Task<void> park(ParkedAccount account);
  // Removes every entry with the id and gives the first; none (and nothing written) when it is not parked.
  Task<std::optional<ParkedAccount>> take(std::string id);
  // Renews the tokens (and the e-mail address and name when given) of every entry with the id, stamping the time.
  Task<void> update(std::string id, AuthTokens tokens, std::optional<std::string> email = std::nullopt,
                    std::optional<std::string> name = std::nullopt);

  static constexpr const char* kKey = "parked_accounts";

 private:
  Task<void> save(std::vector<ParkedAccount> accounts);

  std::unique_ptr<KeyValueStore> store_;
  Clock* clock_;
  std::vector<ParkedAccount> inMemory_;
};

}  // namespace zelvo::api
