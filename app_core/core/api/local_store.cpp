#include "core/api/local_store.h"

namespace zelvo::api {
namespace {

std::shared_ptr<KeyValueStore>& slot() {
  static std::shared_ptr<KeyValueStore> store;
  return store;
}

// Keeps the store alive for as long as the operation runs, even if the backing store is replaced meanwhile.
template <typename T>
Task<T> holding(std::shared_ptr<KeyValueStore> store, Task<T> operation) {
  [[maybe_unused]] auto kept = std::move(store);
  co_return co_await std::move(operation);
}

}  // namespace

std::shared_ptr<KeyValueStore> LocalStore::backing() {
  if (!slot()) slot() = KeyValueStore::forHost();
  return slot();
}

void LocalStore::setBacking(std::unique_ptr<KeyValueStore> store) { slot() = std::move(store); }

Task<std::optional<std::string>> LocalStore::read(std::string key) {
  auto store = backing();
  return holding(store, store->read(std::move(key)));
}

Task<void> LocalStore::write(std::string key, std::string value) {
  auto store = backing();
  return holding(store, store->write(std::move(key), std::move(value)));
}

Task<void> LocalStore::remove(std::string key) {
  auto store = backing();
  return holding(store, store->remove(std::move(key)));
}

}  // namespace zelvo::api
