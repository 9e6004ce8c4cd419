#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/api/local_store.h"
#include "core/models/cloud_phone.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"
#include "core/util/time.h"

namespace zelvo {

// A phone-list snapshot row that lacks a required key or holds a value of the wrong kind.
class SnapshotRowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-account offline copy of the phone list in the local store, so that the next start shows the phones before
// the service answers. Writes are serialised and skipped when the stored text would not change.
class DeviceListStore {
 public:
  static constexpr int kVersion = 1;
  static constexpr std::size_t kMaxRows = 20;

  explicit DeviceListStore(api::LocalStore store) : store_(std::move(store)) {}

  // Stores the first 20 phones of `phones` that have not lapsed at `now`; none left removes the copy.
  Future<void> save(const std::string& account, const std::vector<models::CloudPhone>& phones, Instant now);
  // The stored phones of `account` that have not lapsed at `now`, marked as from the snapshot; empty when nothing
  // usable is stored (an unreadable copy is logged and removed).
  [[nodiscard]] Task<std::vector<models::CloudPhone>> read(std::string account, Instant now);
  Future<void> forget(const std::string& account);

  static nlohmann::ordered_json row(const models::CloudPhone& phone);
  // The phone of a row as read at `now`; none when its renewal date is unreadable or it has lapsed.
  static std::optional<models::CloudPhone> phone(const nlohmann::json& row, Instant now);

 private:
  api::LocalStore store_;
  std::map<std::string, std::string> lastTexts_;
  SerialChain chain_{"saved phones"};
};

// The record of one snapshot row; SnapshotRowError when a required key is missing or a value has the wrong kind.
models::CloudPhone phoneFromSnapshot(const nlohmann::json& row);

}  // namespace zelvo
