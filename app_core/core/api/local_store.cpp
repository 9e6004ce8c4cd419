/*
 * Starts each operation on the backing store and wraps it in a coroutine that owns a share of that
 * store until the result is in.
 */
#include "core/api/local_store.h"

namespace zelvo::api {
namespace {

// Keeps the backing alive for as long as the operation runs.
template <typename T>
Task<T> holding(std::shared_ptr<KeyValueStore> store, Task<T> operation) {
  // As a local, this reference goes once the operation is done; a parameter would keep it until
  // the frame is destroyed.
  [[maybe_unused]] auto kept = std::move(store);
  co_return co_await std::move(operation);
}

}  // namespace

LocalStore LocalStore::forHost() { return LocalStore(KeyValueStore::forHost()); }

Task<std::optional<std::string>> LocalStore::read(std::string key) const {
  return holding(backing_, backing_->read(std::move(key)));
}

Task<void> LocalStore::write(std::string key, std::string value) const {
  return holding(backing_, backing_->write(std::move(key), std::move(value)));
}

Task<void> LocalStore::remove(std::string key) const { return holding(backing_, backing_->remove(std::move(key))); }

}  // namespace zelvo::api
