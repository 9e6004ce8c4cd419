#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/util/async/timer.h"

namespace zelvo::test {

// What a MemoryStore holds and how it behaves; shared with the test that installed the store.
struct MemoryStoreState {
  std::map<std::string, std::string> values;
  std::map<std::string, int> writes;  // writes and removals per key
  // Reads of keys beginning with `slowPrefix` take `readDelay` on `clock` (set with them).
  std::string slowPrefix;
  std::chrono::microseconds readDelay{0};
  Clock* clock = nullptr;
  int slowReads = 0;  // slow reads begun
};

// A local store's backing in memory, counting what reaches it.
class MemoryStore final : public api::KeyValueStore {
 public:
  explicit MemoryStore(std::shared_ptr<MemoryStoreState> state) : state_(std::move(state)) {}

  Task<std::optional<std::string>> read(std::string key) override {
    std::shared_ptr<MemoryStoreState> state = state_;
    if (!state->slowPrefix.empty() && key.rfind(state->slowPrefix, 0) == 0) {
      ++state->slowReads;
      co_await sleepFor(state->readDelay, *state->clock);
    }
    auto it = state->values.find(key);
    co_return it == state->values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  Task<void> write(std::string key, std::string value) override {
    ++state_->writes[key];
    state_->values[key] = std::move(value);
    co_return;
  }
  Task<void> remove(std::string key) override {
    ++state_->writes[key];
    state_->values.erase(key);
    co_return;
  }

 private:
  std::shared_ptr<MemoryStoreState> state_;
};

// A local store over a MemoryStore of `state` (a fresh, empty one when none is given).
inline api::LocalStore memoryLocalStore(
    std::shared_ptr<MemoryStoreState> state = std::make_shared<MemoryStoreState>()) {
  return api::LocalStore(std::make_shared<MemoryStore>(std::move(state)));
}

}  // namespace zelvo::test
