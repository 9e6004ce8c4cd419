/*
 * Holds the signed-in tokens in a member, or as one JSON text in a key-value store. Stored text
 * that lacks either token as a string reads as no tokens at all, so callers see one kind of
 * absence. Guarded actions run inside a lock file when the store is file-based, and directly
 * otherwise.
 */
#include "core/api/token_store.h"

#include <exception>

#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"

namespace zelvo::api {

Task<std::optional<AuthTokens>> InMemoryTokenStore::read() { co_return held_; }

Task<void> InMemoryTokenStore::write(AuthTokens tokens) {
  held_ = std::move(tokens);
  co_return;
}

Task<void> InMemoryTokenStore::clear() {
  held_.reset();
  co_return;
}

// The tokens live in this process's memory, so there is no other process to lock out.
Task<void> InMemoryTokenStore::guardErased(std::function<Task<void>()> action) { co_await action(); }

SecureTokenStore::SecureTokenStore(std::unique_ptr<KeyValueStore> store, Clock& clock)
    : store_(std::move(store)), clock_(&clock) {}

Task<std::optional<AuthTokens>> SecureTokenStore::read() {
  std::optional<std::string> text = co_await store_->read(kKey);
  if (!text) co_return std::nullopt;
  const nlohmann::json decoded = parseBoundedJson(*text);
  if (!decoded.is_object()) co_return std::nullopt;
  const auto access = decoded.find("access_token");
  const auto refresh = decoded.find("refresh_token");
  if (access == decoded.end() || !access->is_string() || refresh == decoded.end() || !refresh->is_string()) {
    co_return std::nullopt;
  }
  // Unlike AuthTokens::fromJson, an account id of the wrong kind is dropped here rather than failing the read.
  std::optional<std::string> accountId;
  if (const auto account = decoded.find("account_id"); account != decoded.end() && account->is_string()) {
    accountId = account->get<std::string>();
  }
  co_return AuthTokens{access->get<std::string>(), refresh->get<std::string>(), std::move(accountId)};
}

Task<void> SecureTokenStore::write(AuthTokens tokens) {
  std::string text;
  // dump() throws on a string that is not valid UTF-8. Catching it keeps the promise that a write
  // does not fail, and whatever was stored before stays in place.
  try {
    text = tokens.toJson().dump();
  } catch (const nlohmann::json::exception&) {
    debugLog("tokens", "not stored: a token is not UTF-8");
    co_return;
  }
  co_await store_->write(kKey, std::move(text));
}

Task<void> SecureTokenStore::clear() { return store_->remove(kKey); }

Task<void> SecureTokenStore::guardErased(std::function<Task<void>()> action) {
  // The choice is made once, on the first guarded action. The flag also remembers the answer "no
  // lock", which an empty lock_ alone could not tell from "not yet looked".
  if (!lockMade_) {
    lockMade_ = true;
    if (auto* files = dynamic_cast<FileKeyValueStore*>(store_.get()); files && !files->folder().empty()) {
      lock_.emplace(files->folder() / (std::string(kKey) + ".lock"), *clock_);
    }
  }
  if (!lock_) {
    co_await action();
    co_return;
  }
  co_await lock_->run(std::move(action));
}

}  // namespace zelvo::api
