/*
 * Every change here reads the whole stored object, alters one entry and stores the object again;
 * lookups parse the stored text afresh, with no copy held in memory. Changes are queued on one
 * serial chain, because two overlapping rounds would both start from the same old text and the
 * later store would lose the other's entry. Standard exceptions end as a debug log line on both
 * paths, so a broken record reads as no suspension.
 */
#include "core/state/suspension_record.h"

#include <nlohmann/json.hpp>

#include "core/api/local_store.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"

namespace zelvo {

Future<void> SuspensionRecord::remember(std::string account, std::optional<api::ApiSuspension> suspension) {
  // The step owns copies of the store and both arguments and calls a static method, so a queued
  // write uses nothing of this object.
  auto step = [store = store_, account = std::move(account), suspension = std::move(suspension)] {
    return write(store, account, suspension);
  };
  return writes_.then("keep", std::move(step));
}

Task<void> SuspensionRecord::write(api::LocalStore store, std::string account,
                                   std::optional<api::ApiSuspension> suspension) {
  std::string failure;
  try {
    std::optional<std::string> text = co_await store.read(kKey);
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    if (text) {
      nlohmann::ordered_json decoded = parseBoundedJson<nlohmann::ordered_json>(*text);
      // Text that decodes to another kind of JSON value is dropped for an empty object, so a new
      // suspension can still be kept.
      if (decoded.is_object()) record = std::move(decoded);
    }
    if (suspension) {
      record[account] = suspension->toJson();
    } else if (record.erase(account) == 0) {
      co_return;  // nothing kept for it: nothing to rewrite
    }
    if (record.empty()) {
      co_await store.remove(kKey);
    } else {
      co_await store.write(kKey, record.dump());
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("support only", "not kept (" + failure + ")");
}

Task<std::optional<api::ApiSuspension>> SuspensionRecord::recall(std::optional<std::string> account) {
  if (!account) co_return std::nullopt;
  co_await writes_.idle();
  std::string failure;
  try {
    std::optional<std::string> text = co_await store_.read(kKey);
    if (!text) co_return std::nullopt;
    nlohmann::json record = parseBoundedJsonOrThrow(*text);
    if (!record.is_object()) co_return std::nullopt;
    auto entry = record.find(*account);
    if (entry == record.end()) co_return std::nullopt;
    co_return api::ApiSuspension::fromStored(*entry);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  debugLog("support only", "unreadable (" + failure + ")");
  co_return std::nullopt;
}

}  // namespace zelvo
