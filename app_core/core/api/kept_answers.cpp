/*
 * Keeps answers in one list in memory and mirrors those of the empty account to the local store.
 * keep, drop and confirmed change the list first; for the empty account writeDisk then takes a
 * snapshot, which writeQueued stores. loadDisk runs readDisk, which adds stored answers only under
 * keys the list does not hold yet. A stale or unreadable record costs no more than its reuse, so
 * failures to read or write are logged and not passed on.
 */
#include "core/api/kept_answers.h"

#include <glib.h>

#include <algorithm>

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"
#include "core/api/local_store.h"
#include "core/util/async/spawn.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;

// The lower-cased, trimmed, comma-separated parts of a cache-control value.
std::vector<std::string> directivesOf(std::string_view value) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    std::string part(trimWhitespace(value.substr(start, comma == std::string_view::npos ? value.npos : comma - start)));
    for (char& c : part) c = g_ascii_tolower(c);
    parts.push_back(std::move(part));
    // The last part has no comma behind it. An empty value therefore gives one empty part, which
    // matches no directive.
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// A longer freshness than this is kept as this: any reading of `at` plus it stays far inside the clock's range.
constexpr std::chrono::seconds kMaxAge = std::chrono::hours(24 * 365 * 100);

// Only the upper end is limited. Zero or a negative count from a stored record passes through, and
// freshAt then finds the answer stale at any time.
std::chrono::seconds clampedAge(long long seconds) { return std::min(std::chrono::seconds(seconds), kMaxAge); }

std::optional<long long> positiveDecimal(std::string_view text) {
  // Eighteen digits reach at most 999999999999999999, which fits a long long, so the loop below
  // cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (!g_ascii_isdigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value > 0 ? std::optional<long long>(value) : std::nullopt;
}

}  // namespace

bool KeptAnswer::freshAt(Instant now) const {
  // When the clock was set back to before `at`, the age is unknown and the answer counts as stale.
  if (!maxAge || now < at) return false;
  // In whole seconds, so a long max age is never widened to microseconds (where it could overflow).
  return std::chrono::floor<std::chrono::seconds>(now - at) < *maxAge;
}

nlohmann::ordered_json KeptAnswer::toJson() const {
  nlohmann::ordered_json out{{"etag", etag}, {"body", body}, {"at", formatInstant(at)}};
  if (maxAge) out["max_age"] = maxAge->count();
  return out;
}

std::optional<KeptAnswer> KeptAnswer::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto etag = value.find("etag");
  auto body = value.find("body");
  auto at = value.find("at");
  // The type is checked before get_ref, which throws on any other type.
  if (etag == value.end() || !etag->is_string() || etag->get_ref<const std::string&>().empty()) return std::nullopt;
  if (body == value.end() || !body->is_string() || at == value.end() || !at->is_string()) return std::nullopt;
  auto instant = parseInstant(at->get_ref<const std::string&>());
  if (!instant) return std::nullopt;
  KeptAnswer answer{etag->get<std::string>(), body->get<std::string>(), *instant, std::nullopt};
  // A missing or non-numeric "max_age" does not spoil the record: the answer keeps its ETag but is
  // not fresh.
  if (auto maxAge = value.find("max_age"); maxAge != value.end() && maxAge->is_number())
    answer.maxAge = clampedAge(_int(&*maxAge));
  return answer;
}

std::optional<std::chrono::seconds> KeptAnswers::maxAgeOf(std::optional<std::string_view> cacheControl) {
  if (!cacheControl) return std::nullopt;
  std::optional<std::chrono::seconds> result;
  for (const std::string& part : directivesOf(*cacheControl)) {
    // This wins over a max-age already read: "max-age=60, no-cache" gives none.
    if (part == "no-cache" || part == "no-store") return std::nullopt;
    if (part.starts_with("max-age=")) {
      if (auto seconds = positiveDecimal(trimWhitespace(std::string_view(part).substr(8))))
        result = clampedAge(*seconds);
    }
  }
  return result;
}

bool KeptAnswers::noStore(std::optional<std::string_view> cacheControl) {
  if (!cacheControl) return false;
  auto parts = directivesOf(*cacheControl);
  return std::ranges::find(parts, "no-store") != parts.end();
}

// The line feed ends the account part, so an account id must not contain one. Keys of the empty
// account start with it, which is how writeDisk picks them out.
std::string KeptAnswers::keyOf(std::string_view account, std::string_view cacheKey) {
  std::string key(account);
  key += '\n';
  key += cacheKey;
  return key;
}

// The pointer leads into the vector and holds only until an entry is added or removed.
KeptAnswer* KeptAnswers::find(const std::string& key) {
  auto it = std::ranges::find(entries_, key, &std::pair<std::string, KeptAnswer>::first);
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<KeptAnswer> KeptAnswers::read(std::string_view account, std::string_view cacheKey) const {
  // find changes nothing itself, so the cast is harmless here; the caller gets a copy that
  // outlives later changes.
  const KeptAnswer* found = const_cast<KeptAnswers*>(this)->find(keyOf(account, cacheKey));
  return found ? std::optional<KeptAnswer>(*found) : std::nullopt;
}

void KeptAnswers::keep(std::string_view account, std::string_view cacheKey, KeptAnswer answer) {
  std::string key = keyOf(account, cacheKey);
  if (KeptAnswer* found = find(key)) {
    *found = std::move(answer);
  } else {
    entries_.emplace_back(std::move(key), std::move(answer));
  }
  if (account.empty()) writeDisk();
}

void KeptAnswers::drop(std::string_view account, std::string_view cacheKey) {
  std::string key = keyOf(account, cacheKey);
  auto removed = std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
  if (removed > 0 && account.empty()) writeDisk();
}

void KeptAnswers::confirmed(std::string_view account, std::string_view cacheKey, Instant at,
                            std::optional<std::chrono::seconds> maxAge) {
  KeptAnswer* found = find(keyOf(account, cacheKey));
  if (!found) return;
  found->at = at;
  // None also replaces an earlier max age, leaving the answer stale; ETag and body stay as they
  // were.
  found->maxAge = maxAge;
  if (account.empty()) writeDisk();
}

void KeptAnswers::forget(std::string_view account) {
  std::string prefix = keyOf(account, "");
  std::erase_if(entries_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void KeptAnswers::writeDisk() {
  // The text is fixed now, so a later write always carries newer content; writes land in order.
  nlohmann::ordered_json copy = nlohmann::ordered_json::object();
  for (const auto& [key, answer] : entries_)
    if (key.starts_with('\n')) copy[key.substr(1)] = answer.toJson();
  // A text still waiting is replaced, so several changes during one write lead to a single further
  // write.
  queuedWrite_ = copy.dump();
  if (!writing_) spawn("kept answers", "write", writeQueued(), alive_.token());
}

Task<void> KeptAnswers::writeQueued() {
  writing_ = true;
  for (;;) {
    if (!queuedWrite_) break;
    std::string text = std::move(*queuedWrite_);
    // A moved-from optional still counts as set; without the reset the loop would not end.
    // Emptying it before the wait lets a text queued meanwhile be seen on the next pass.
    queuedWrite_.reset();
    try {
      co_await disk_.write(kStoreKey, std::move(text));
    } catch (const Cancelled&) {
      // Left set, the flag would keep writeDisk from starting another writer.
      writing_ = false;
      throw;
    } catch (const std::exception& failure) {
      // The failed text is not tried again, but the next snapshot holds all public answers anyway.
      debugLog("kept answers", std::string("not written (") + failure.what() + ")");
    }
  }
  writing_ = false;
}

Future<void> KeptAnswers::loadDisk() {
  return loading_.join(alive_.token(), [this] { return readDisk(); });
}

Task<void> KeptAnswers::readDisk() {
  try {
    std::optional<std::string> text = co_await disk_.read(kStoreKey);
    Json copy = text ? parseBoundedJson(*text) : Json();
    if (copy.is_object()) {
      for (const auto& [name, value] : copy.items()) {
        auto answer = KeptAnswer::fromJson(value);
        std::string key = keyOf("", name);
        if (answer && !find(key)) entries_.emplace_back(std::move(key), std::move(*answer));  // newer answers win
      }
    }
  } catch (const std::exception& failure) {
    debugLog("kept answers", std::string("unreadable (") + failure.what() + ")");
  }
  // Set after a caught failure too: it says that reading has ended, not that anything was found.
  loaded_ = true;
}

}  // namespace zelvo::api
