/*
 * Keeps a list of signed-in accounts as one JSON text in a key-value store, or in a vector when
 * there is no store. The changing operations take a copy from list(), alter it and hand it to
 * save(), which replaces what was kept. Reading and writing can both suspend, so if two operations
 * overlapped, the later write would undo the earlier one; each must be awaited before the next
 * begins. Reading is tolerant entry by entry.
 */
#include "core/api/account_vault.h"

#include <algorithm>
#include <exception>

#include "core/api/dto/instant_text.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"

namespace zelvo::api {
std::string ParkedAccount::label() const {
  const std::string_view trimmed = trimWhitespace(name);
  return trimmed.empty() ? email : std::string(trimmed);
}

nlohmann::ordered_json ParkedAccount::toJson() const {
  nlohmann::ordered_json object;
  object["id"] = id;
  object["email"] = email;
  object["name"] = name;
  object["tokens"] = tokens.toJson();
  if (refreshedAt) object["refreshed_at"] = formatInstant(*refreshedAt);
  return object;
}

std::optional<ParkedAccount> ParkedAccount::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  const auto email = value.find("email");
  const auto tokens = value.find("tokens");
  if (id == value.end() || !id->is_string() || email == value.end() || !email->is_string() ||
      tokens == value.end() || !tokens->is_object()) {
    return std::nullopt;
  }
  ParkedAccount account{id->get<std::string>(), email->get<std::string>(), {}, {}, std::nullopt};
  if (const auto name = value.find("name"); name != value.end() && name->is_string()) {
    account.name = name->get<std::string>();
  }
  try {
    // The entry's own id replaces whatever account the stored tokens name. Tokens that cannot be
    // read drop this entry alone, through the catch below.
    account.tokens = AuthTokens::fromJson(*tokens).withAccount(account.id);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Optional: a missing or non-text time still leaves a usable account.
  if (const auto at = value.find("refreshed_at"); at != value.end() && at->is_string()) {
    account.refreshedAt = parseInstant(at->get<std::string>());
  }
  return account;
}

AccountVault::AccountVault() : clock_(&appClock()) {}

AccountVault::AccountVault(std::unique_ptr<KeyValueStore> store, Clock& clock)
    : store_(std::move(store)), clock_(&clock) {}

Task<std::vector<ParkedAccount>> AccountVault::list() {
  if (!store_) co_return inMemory_;
  const std::optional<std::string> text = co_await store_->read(kKey);
  std::vector<ParkedAccount> accounts;
  if (!text) co_return accounts;
  const nlohmann::json decoded = parseBoundedJson(*text);
  if (!decoded.is_array()) co_return accounts;
  for (const auto& element : decoded) {
    // A skipped entry is lost for good at the next save, which writes only what was read here.
    if (auto account = ParkedAccount::fromJson(element)) accounts.push_back(std::move(*account));
  }
  co_return accounts;
}

Task<void> AccountVault::park(ParkedAccount account) {
  std::vector<ParkedAccount> old = co_await list();
  std::vector<ParkedAccount> accounts{account};
  // Parking B into [A, B, C] gives [B, A, C]: the others keep their order.
  for (auto& entry : old) {
    if (entry.id != account.id) accounts.push_back(std::move(entry));
  }
  co_await save(std::move(accounts));
}

Task<std::optional<ParkedAccount>> AccountVault::take(std::string id) {
  std::vector<ParkedAccount> accounts = co_await list();
  const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const auto& entry) { return entry.id == id; });
  if (found == accounts.end()) co_return std::nullopt;
  // Copied before erase_if, which shifts elements and leaves `found` pointing at another entry or
  // past the end.
  ParkedAccount taken = *found;
  std::erase_if(accounts, [&](const auto& entry) { return entry.id == id; });
  co_await save(std::move(accounts));
  co_return taken;
}

Task<void> AccountVault::update(std::string id, AuthTokens tokens, std::optional<std::string> email,
                                std::optional<std::string> name) {
  std::vector<ParkedAccount> accounts = co_await list();
  const Instant now = clock_->now();
  for (auto& entry : accounts) {
    if (entry.id != id) continue;
    // The new value is built completely before it is assigned, so the old e-mail address and name
    // can still be read from the entry. Its place in the list stays the same.
    entry = ParkedAccount{id, email.value_or(entry.email), name.value_or(entry.name), tokens.withAccount(id), now};
  }
  co_await save(std::move(accounts));
}

Task<void> AccountVault::save(std::vector<ParkedAccount> accounts) {
  if (!store_) {
    inMemory_ = std::move(accounts);
    co_return;
  }
  // An empty list removes the key instead of storing "[]"; list() reads both as no accounts.
  if (accounts.empty()) {
    co_await store_->remove(kKey);
    co_return;
  }
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& entry : accounts) array.push_back(entry.toJson());
  std::string text;
  // dump() throws on text that is not valid UTF-8. The stored list then stays as it was, and the
  // caller sees no error, only the log line.
  try {
    text = array.dump();
  } catch (const nlohmann::json::exception&) {
    debugLog("vault", "not saved: an entry is not UTF-8");
    co_return;
  }
  co_await store_->write(kKey, std::move(text));
}

}  // namespace zelvo::api
