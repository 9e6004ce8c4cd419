#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/local_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/time.h"

namespace zelvo::api {

// One revalidated GET answer with its ETag and freshness.
struct KeptAnswer {
  std::string etag;  // trimmed, never empty
  std::string body;  // as received, after decompression
  Instant at;        // received, or last confirmed by a 304
  std::optional<std::chrono::seconds> maxAge;

  bool freshAt(Instant now) const;
  // {"etag", "body", "at" (UTC ISO-8601), "max_age" only when set}.
  nlohmann::ordered_json toJson() const;
  // None unless "etag" is a non-empty text, "body" a text and "at" a readable instant.
  static std::optional<KeptAnswer> fromJson(const nlohmann::json& value);
};

// The answers of revalidated GET requests, per account (the empty text: no account). Answers of no account (the
// public lists) are also copied to the local store under "kept_answers_v1" and read back at the next start;
// answers of accounts stay in memory. Never fails its callers. Main thread only.
class KeptAnswers {
 public:
  // Copies go to `disk`.
  explicit KeptAnswers(LocalStore disk) : disk_(std::move(disk)) {}
  KeptAnswers(const KeptAnswers&) = delete;
  KeptAnswers& operator=(const KeptAnswers&) = delete;

  std::optional<KeptAnswer> read(std::string_view account, std::string_view cacheKey) const;
  void keep(std::string_view account, std::string_view cacheKey, KeptAnswer answer);
  void drop(std::string_view account, std::string_view cacheKey);
  // A 304 confirmed the answer still kept under the key: it takes the new `at` and `maxAge`.
  void confirmed(std::string_view account, std::string_view cacheKey, Instant at,
                 std::optional<std::chrono::seconds> maxAge);
  // Drops every answer of `account` (exactly that id; "a1" leaves "a10" alone). Writes nothing to disk.
  void forget(std::string_view account);

  // Starts reading the disk copy on the first call; every call gives that one read, which never fails.
  Future<void> loadDisk();
  bool loaded() const { return loaded_; }
  std::size_t size() const { return entries_.size(); }

  // The "max-age" of a cache-control value in seconds; none with "no-cache" or "no-store" anywhere, or without
  // a positive decimal max-age.
  static std::optional<std::chrono::seconds> maxAgeOf(std::optional<std::string_view> cacheControl);
  static bool noStore(std::optional<std::string_view> cacheControl);

  static constexpr const char* kStoreKey = "kept_answers_v1";

 private:
  static std::string keyOf(std::string_view account, std::string_view cacheKey);
  KeptAnswer* find(const std::string& key);
  void writeDisk();
  Task<void> writeQueued();
  Task<void> readDisk();

  LocalStore disk_;
  std::vector<std::pair<std::string, KeptAnswer>> entries_;  // in insertion order
  SingleFlight<void> loading_{"kept answers", "read", SingleFlight<void>::Keep::result};
  bool loaded_ = false;
  std::optional<std::string> queuedWrite_;
  bool writing_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::api
