/*
 * Turns phones into compact JSON rows and back, and orders the reads and writes of the stored
 * text. save() builds the document at once and queues the write on chain_; read() waits for that
 * chain, checks version and account, and rebuilds each phone through phone() and
 * phoneFromSnapshot(). A row with a missing or wrongly typed value throws and costs the whole
 * copy, whereas a lapsed row or one without a readable renewal date is just left out. lastTexts_
 * holds the latest text per account, which lets save() skip a write that would change nothing.
 */
#include "core/state/device_list_store.h"

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"
#include "core/api/local_store.h"
#include "core/models/stream_quality_choice.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::CloudPhone;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr std::string_view kSavedPhonesArea = "saved phones";

[[noreturn]] void badRow(const std::string& what) { throw SnapshotRowError("snapshot row: " + what); }

// A null value counts as missing, and so does any key of something that is not an object, since
// find() then returns end(). The pointer leads into `object` and is valid only as long as that is.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Only presence and kind are checked: an empty text passes, which the "shared" entry written by
// row() relies on.
std::string requiredText(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) badRow(std::string("\"") + key + "\" is not a text");
  return value->get<std::string>();
}

std::string text(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return {};
  if (!value->is_string()) badRow(std::string("\"") + key + "\" is not a text");
  return value->get<std::string>();
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) badRow(std::string("\"") + key + "\" is not a number");
  return api::_int(value);  // truncated and clamped: a stored 1e300 must not overflow
}

std::optional<double> real(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) badRow(std::string("\"") + key + "\" is not a number");
  return value->get<double>();
}

bool flag(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return false;
  if (!value->is_boolean()) badRow(std::string("\"") + key + "\" is not true or false");
  return value->get<bool>();
}

// Returns a reference into `row`, so the row must outlive it. Missing and null both throw, which
// makes the region and plan objects mandatory.
const Json& object(const Json& row, const char* key) {
  const Json* value = member(row, key);
  if (!value || !value->is_object()) badRow(std::string("\"") + key + "\" is not an object");
  return *value;
}

}  // namespace

// Reads more keys than row() writes: "fps", "quality", "width", "height" and the owner, expiry and
// biometric flag of a share are absent from such rows and fall back to unset, empty or false.
// "days" is put in by phone(), which also sets autoRenew and shareCount after this returns.
CloudPhone phoneFromSnapshot(const Json& row) {
  if (!row.is_object()) badRow("not an object");
  CloudPhone phone;
  phone.id = requiredText(row, "id");
  phone.name = requiredText(row, "name");
  phone.code = text(row, "code");
  phone.android = text(row, "android");
  phone.androidRaw = text(row, "androidRaw");
  // Has to know the names that row() stores, "offline" among them; a name it no longer knows makes
  // read() drop the whole copy.
  std::optional<models::DeviceStatus> status = models::DeviceStatus::named(requiredText(row, "status"));
  if (!status) badRow("unknown status");
  phone.status = *status;
  std::optional<Instant> renews = api::parseInstant(requiredText(row, "renews"));
  if (!renews) badRow("\"renews\" is not a date");
  phone.renews = *renews;
  phone.daysLeft = integer(row, "days").value_or(0);
  phone.lastUsed = integer(row, "lastUsed").value_or(0);

  const Json& region = object(row, "region");
  phone.region.code = requiredText(region, "code");
  phone.region.name = text(region, "name");
  phone.region.zone = text(region, "zone");
  phone.region.available = true;

  const Json& plan = object(row, "plan");
  phone.plan.id = requiredText(plan, "id");
  phone.plan.name = requiredText(plan, "name");
  phone.plan.vcpu = integer(plan, "vcpu").value_or(0);
  phone.plan.ramGb = integer(plan, "ram").value_or(0);
  phone.plan.storageGb = integer(plan, "storage").value_or(0);
  phone.plan.monthlyPrice = real(plan, "price").value_or(0);
  phone.plan.streamFps = integer(plan, "fps");
  phone.plan.androidVersions = {"Android 15", "Android 14"};

  phone.aspect = real(row, "aspect");
  if (const Json* shared = member(row, "shared")) {
    if (!shared->is_object()) badRow("\"shared\" is not an object");
    models::SharedFrom from;
    from.id = requiredText(*shared, "id");
    from.owner = text(*shared, "owner");
    // An unreadable expiry leaves expiresAt unset, while an unreadable "renews" throws.
    if (std::string expires = text(*shared, "expires"); !expires.empty()) from.expiresAt = api::parseInstant(expires);
    from.fromTransfer = flag(*shared, "transfer");
    from.allowBiometric = flag(*shared, "biometric");
    phone.sharedFrom = std::move(from);
  }
  // Named so that the text outlives the string_view made from it; an empty text is passed on as no
  // choice.
  const std::string quality = text(row, "quality");
  phone.stream.quality = parseStreamQualityChoice(quality.empty() ? std::nullopt
                                                                          : std::optional<std::string_view>(quality));
  phone.stream.width = integer(row, "width");
  phone.stream.height = integer(row, "height");
  return phone;
}

// Days left are not written, because they would be wrong by the next start; phone() works them out
// from "renews". Key order is part of the text save() compares, so reordering these lines causes
// one extra write per account.
OrderedJson DeviceListStore::row(const CloudPhone& phone) {
  OrderedJson out;
  out["id"] = phone.id;
  out["name"] = phone.name;
  out["code"] = phone.code;
  out["android"] = phone.android;
  out["androidRaw"] = phone.androidRaw;
  // A passing state would be stale by the next start.
  out["status"] = phone.status.isTransitional() ? "offline" : std::string(phone.status.name());
  out["renews"] = api::formatInstant(phone.renews);
  out["lastUsed"] = phone.lastUsed;
  out["region"] = {{"code", phone.region.code}, {"name", phone.region.name}, {"zone", phone.region.zone}};
  out["plan"] = {{"id", phone.plan.id},
                 {"name", phone.plan.name},
                 {"vcpu", phone.plan.vcpu},
                 {"ram", phone.plan.ramGb},
                 {"storage", phone.plan.storageGb},
                 {"price", phone.plan.monthlyPrice}};
  out["auto"] = phone.autoRenew;
  if (phone.shareCount > 0) out["shares"] = phone.shareCount;
  if (phone.aspect) out["aspect"] = *phone.aspect;
  if (phone.sharedFrom) {
    // The id is left blank but must be present, since phoneFromSnapshot() requires it. After
    // loading, sharedFrom tells that the phone is shared, but not by whom.
    OrderedJson shared = {{"id", ""}};
    if (phone.sharedFrom->fromTransfer) shared["transfer"] = true;
    out["shared"] = std::move(shared);
  }
  return out;
}

// Works on a copy so that "days" can be set for `now` before phoneFromSnapshot() reads it. The
// lapse test comes last, so a lapsed row with a malformed value still throws.
std::optional<CloudPhone> DeviceListStore::phone(const Json& row, Instant now) {
  std::optional<Instant> renews;
  if (auto it = row.find("renews"); it != row.end() && it->is_string()) renews = api::parseInstant(it->get<std::string>());
  if (!renews) return std::nullopt;
  Json copy = row;
  copy["days"] = models::wholeDaysLeft(*renews, now);
  CloudPhone phone = phoneFromSnapshot(copy);
  phone.fromSnapshot = true;
  phone.autoRenew = flag(row, "auto");
  phone.shareCount = integer(row, "shares").value_or(0);
  if (phone.lapsedAt(now)) return std::nullopt;
  return phone;
}

Future<void> DeviceListStore::save(const std::string& account, const std::vector<CloudPhone>& phones, Instant now) {
  OrderedJson rows = OrderedJson::array();
  for (const CloudPhone& phone : phones) {
    // Counts rows kept, not phones seen: of 25 phones whose first 3 have lapsed, the 4th to the
    // 23rd are stored.
    if (rows.size() == kMaxRows) break;
    if (!phone.lapsedAt(now)) rows.push_back(row(phone));
  }
  // Empty text means "remove the copy"; a real document is never empty, so the two cannot be
  // confused.
  std::string text;
  if (!rows.empty()) text = OrderedJson{{"v", kVersion}, {"account", account}, {"phones", std::move(rows)}}.dump();
  return chain_.then("save", [this, account, text = std::move(text)]() -> Task<void> {
    // Compared inside the queued job, where earlier jobs have already updated the map: after saves
    // of A, B and A, the third is compared with B and is written.
    if (auto it = lastTexts_.find(account); it != lastTexts_.end() && it->second == text) co_return;
    lastTexts_[account] = text;
    try {
      if (text.empty()) {
        co_await store_.remove(api::LocalStore::deviceListKey(account));
      } else {
        co_await store_.write(api::LocalStore::deviceListKey(account), text);
      }
    } catch (const std::exception& error) {
      debugLog(kSavedPhonesArea, std::string("not kept (") + error.what() + ")");
    }
  });
}

Future<void> DeviceListStore::forget(const std::string& account) {
  return chain_.then("forget", [this, account]() -> Task<void> {
    // Removes without comparing first, because read() calls this for text that lastTexts_ may not
    // know. The empty entry makes a later save of no phones a no-op.
    lastTexts_[account] = "";
    try {
      co_await store_.remove(api::LocalStore::deviceListKey(account));
    } catch (const std::exception& error) {
      debugLog(kSavedPhonesArea, std::string("not removed (") + error.what() + ")");
    }
  });
}

Task<std::vector<CloudPhone>> DeviceListStore::read(std::string account, Instant now) {
  // Lets queued writes finish first, so the text read is not older than a save already asked for.
  co_await chain_.idle();
  std::optional<std::string> text = co_await store_.read(api::LocalStore::deviceListKey(account));
  if (!text) {
    lastTexts_[account] = "";
    co_return std::vector<CloudPhone>{};
  }
  std::vector<CloudPhone> phones;
  std::string failure;
  try {
    Json document = parseBoundedJsonOrThrow(*text);
    const Json* version = member(document, "v");
    const Json* owner = member(document, "account");
    if (!version || *version != kVersion || !owner || *owner != account) {
      throw std::runtime_error("not this account, or not this schema");
    }
    const Json& rows = document.at("phones");
    if (!rows.is_array()) throw std::runtime_error("\"phones\" is not a list");
    // Counts rows looked at, lapsed ones included, unlike the limit in save().
    for (std::size_t i = 0; i < rows.size() && i < kMaxRows; ++i) {
      if (std::optional<CloudPhone> phone = DeviceListStore::phone(rows[i], now)) phones.push_back(std::move(*phone));
    }
    // Remembers the text as stored, not as rebuilt, so if a phone has lapsed since, the next
    // save() sees a difference and writes.
    lastTexts_[account] = *text;
    co_return phones;
  } catch (const std::exception& error) {
    // The message is carried out of the handler because co_await is not allowed inside a catch
    // block, and forget() has to be awaited.
    failure = error.what();
  }
  debugLog(kSavedPhonesArea, "unreadable (" + failure + ")");
  co_await forget(account);
  co_return std::vector<CloudPhone>{};
}

}  // namespace zelvo
