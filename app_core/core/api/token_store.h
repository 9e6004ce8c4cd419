#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/api/auth_tokens.h"
#include "core/api/cross_process_lock.h"
#include "core/api/key_value_store.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Where the signed-in tokens are read, written, cleared and guarded across processes. No operation fails; only the
// action given to `guard` can.
class TokenStore {
 public:
  virtual ~TokenStore() = default;

  virtual Task<std::optional<AuthTokens>> read() = 0;
  virtual Task<void> write(AuthTokens tokens) = 0;
  virtual Task<void> clear() = 0;

  // Runs `action()` (which returns a Task) inside the store's cross-process lock when it has one, and gives the
  // action's result or failure.
  template <typename Action>
  auto guard(Action action) -> decltype(action()) {
    return runGuarded(this, std::move(action));
  }

 protected:
  // Runs the action, locked or not; the result travels outside, in runGuarded's frame.
  virtual Task<void> guardErased(std::function<Task<void>()> action) = 0;

 private:
  template <typename>
  struct ValueOf;
  template <typename T>
  struct ValueOf<Task<T>> {
    using type = T;
  };

  template <typename Action>
  static auto runGuarded(TokenStore* store, Action action) -> decltype(action()) {
    using Value = typename ValueOf<decltype(action())>::type;
    if constexpr (std::is_void_v<Value>) {
      co_await store->guardErased([&action] { return action(); });
    } else {
      std::optional<Value> result;
      co_await store->guardErased([&action, &result] { return keep(action(), &result); });
      co_return std::move(*result);
    }
  }
  template <typename Value>
  static Task<void> keep(Task<Value> task, std::optional<Value>* result) {
    result->emplace(co_await std::move(task));
  }
};

// Tokens in memory only: the viewer-window process, clients made without a store, short-lived clients.
class InMemoryTokenStore final : public TokenStore {
 public:
  Task<std::optional<AuthTokens>> read() override;
  Task<void> write(AuthTokens tokens) override;
  Task<void> clear() override;

 protected:
  Task<void> guardErased(std::function<Task<void>()> action) override;

 private:
  std::optional<AuthTokens> held_;
};

// Tokens under the key "auth_tokens" of a key-value store. Over a file store the guard is a CrossProcessLock on
// "auth_tokens.lock" in the store's folder; over any other store the action runs directly.
class SecureTokenStore final : public TokenStore {
 public:
  explicit SecureTokenStore(std::unique_ptr<KeyValueStore> store, Clock& clock);

  Task<std::optional<AuthTokens>> read() override;
  Task<void> write(AuthTokens tokens) override;
  Task<void> clear() override;

  static constexpr const char* kKey = "auth_tokens";

 protected:
  Task<void> guardErased(std::function<Task<void>()> action) override;

 private:
  std::unique_ptr<KeyValueStore> store_;
  Clock* clock_;
  std::optional<CrossProcessLock> lock_;
  bool lockMade_ = false;
};

}  // namespace zelvo::api
