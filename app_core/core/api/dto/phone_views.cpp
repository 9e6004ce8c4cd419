/*
 * Reads the irregular parts of phone answers, where one fact may come in several shapes or under
 * several keys. The methods look up a raw value, branch on its JSON kind and take the first shape
 * that fits, so the order of the checks decides which source wins. Nested objects are read through
 * a JsonRef made from shared() and a pointer into the same document. Most odd input yields none,
 * empty or false, while a malformed resolution object or an unusable "device" throws.
 */
#include "core/api/dto/phone_views.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "core/util/ascii_text.h"
#include "core/util/integer_text.h"
#include "core/util/trim.h"

namespace zelvo::api {
namespace {

bool isText(const Json* value) { return value && value->is_string(); }

bool isTrueValue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

// Absent and null both give none, but a text such as "1080" throws, which stream() passes on to
// its caller.
std::optional<std::int64_t> numberOrNone(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_number()) throw JsonTypeError("\"" + std::string(key) + "\"", "number", value);
  return _int(value);
}

}  // namespace

std::string ApiDevice::planId() const {
  const Json* plan = find("plan");
  if (isText(plan) && !plan->get_ref<const std::string&>().empty()) return plan->get<std::string>();
  // An object ends the search: "plan_id" is not consulted even when the object has no "id". An
  // empty text in "plan" does fall through to it.
  if (plan && plan->is_object()) return JsonReader(JsonRef(shared(), plan)).readText("id");
  return readText("plan_id");
}

std::int64_t ApiDevice::bonusHours() const { return std::max<std::int64_t>(readInt("bonus_hours"), 0); }

std::optional<std::string> ApiDevice::offer() const {
  const Json* trial = find("trial");
  if (trial && trial->is_object()) return JsonReader(JsonRef(shared(), trial)).readNonEmptyText("offer");
  return readNonEmptyText("offer");
}

bool ApiDevice::isTrial() const {
  const Json* trial = find("trial");
  if (trial && trial->is_object()) return true;
  // A present "trial" that is not an object decides alone; an offer beside it is not looked at.
  if (trial) return _isTrue(trial);
  return offer().has_value();
}

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> parseResolutionText(std::string_view text) {
  static constexpr std::string_view kTimes = "\u00D7";
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    // The separator "×" takes more than one byte in UTF-8, so the scan skips its full width.
    // "1080×1920" gives "1080" and "1920"; a capital "X" does not split.
    const std::size_t width = text[i] == 'x' ? 1 : (text.substr(i).starts_with(kTimes) ? kTimes.size() : 0);
    if (width == 0) {
      ++i;
      continue;
    }
    pieces.push_back(text.substr(start, i - start));
    i += width;
    start = i;
  }
  pieces.push_back(text.substr(start));
  // "1080x1920x2" makes three pieces and gives none for both. With exactly two, each is parsed by
  // itself, so one side can be none while the other has a number.
  if (pieces.size() != 2) return {std::nullopt, std::nullopt};
  return {parseIntegerText(pieces[0]), parseIntegerText(pieces[1])};
}

models::StreamPreference ApiDevice::stream() const {
  const JsonReader settings(readObjectOrEmpty("stream"));
  models::StreamPreference preference;

  const Json* resolution = settings.find("resolution");
  // Only an absent key falls back to the phone's own "resolution". A value that is neither object
  // nor text leaves both sizes none.
  if (!resolution) resolution = find("resolution");
  if (resolution && resolution->is_object()) {
    preference.width = numberOrNone(*resolution, "width");
    preference.height = numberOrNone(*resolution, "height");
  } else if (isText(resolution)) {
    std::tie(preference.width, preference.height) = parseResolutionText(resolution->get_ref<const std::string&>());
  }

  std::optional<std::string> quality = settings.readTextOrNone("quality");
  if (!quality) quality = readTextOrNone("stream_quality");
  preference.quality = parseStreamQualityChoice(quality);
  return preference;
}

ApiDevice ApiDeviceDetail::device() const {
  const JsonRef device = readObject("device");
  if (!device) throw JsonTypeError("\"device\"", "object", find("device"));
  const Json* transfer = find("pending_transfer");
  if (transfer && !device->contains("pending_transfer")) {
    // The answer is read-only and shared with other views, so the transfer is added to a copy. A
    // device that has the key, even as null, keeps its own value and is not copied.
    Json copy = *device;
    copy["pending_transfer"] = *transfer;
    return ApiDevice(std::move(copy));
  }
  return ApiDevice(device);
}

std::string ApiScreenshot::path() const {
  const std::string address = url();
  // The service answers with an address relative to its origin: its query is read without needing a scheme.
  if (const std::size_t mark = address.find('?'); mark != std::string::npos) {
    // In "/shot?path=a#b" the "?" is at 5 and the "#" at 12, so 12 - 5 - 1 = 6 characters remain:
    // "path=a". Without a "#" the count becomes huge and substr stops at the end of the text.
    const std::string query = address.substr(mark + 1, address.find('#', mark) - mark - 1);
    const std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> params(
        g_uri_parse_params(query.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr), &g_hash_table_unref);
    // The table is null when the query cannot be parsed, for example after a stray "%"; the raw
    // search below then takes over, as it does for an empty "path".
    if (params) {
      const auto* value = static_cast<const char*>(g_hash_table_lookup(params.get(), "path"));
      // The table owns the value; the returned string copies it before the table is released.
      if (value && *value) return value;
    }
  }
  const std::size_t at = address.find("path=");
  if (at == std::string::npos) return {};
  return address.substr(at + 5);
}

std::string ApiScreenshot::filename() const {
  const std::string whole = path();
  const std::size_t slash = whole.rfind('/');
  return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

std::vector<ApiDeviceProfile> ApiDeviceProfile::listFrom(const Json& answer) {
  std::vector<ApiDeviceProfile> profiles;
  if (!answer.is_object()) return profiles;
  const Json* list = nullptr;
  for (std::string_view key : {"profiles", "device_profiles", "items"}) {
    list = member(answer, key);
    if (list && !list->is_null()) break;
    // Reset so that a null under the last key also ends the loop as "no list". The first key that
    // is not null wins, even when its value is not a list and the result is therefore empty.
    list = nullptr;
  }
  if (!list || !list->is_array()) return profiles;
  for (const Json& element : *list) {
    if (isText(member(element, "id"))) profiles.emplace_back(element);
  }
  return profiles;
}

std::map<std::string, bool> ApiDeviceProfile::complete() const {
  std::map<std::string, bool> versions;
  const Json* value = find("complete");
  if (!value || !value->is_object()) return versions;
  // Only a JSON true counts; 1 or "true" is stored as false.
  for (const auto& [key, flag] : value->items()) versions[key] = isTrueValue(&flag);
  return versions;
}

bool ApiDeviceProfile::completeFor(std::string_view androidVersion) const {
  const std::map<std::string, bool> versions = complete();
  auto found = versions.find(std::string(androidVersion));
  if (found == versions.end()) found = versions.find(_bare(androidVersion));
  return found != versions.end() && found->second;
}

std::string ApiDeviceProfile::_bare(std::string_view androidVersion) {
  if (asciiLower(androidVersion).starts_with("android")) {
    // 7 is the length of "android", matched in any letter case: "Android 14" leaves " 14", trimmed
    // to "14".
    return std::string(trimWhitespace(androidVersion.substr(7)));
  }
  return std::string(androidVersion);
}

ProfileApplyOutcome profileApplyOutcomeFromResponse(const Json& answer) {
  if (isTrueValue(member(answer, "restarting"))) return ProfileApplyOutcome::restarting;
  const Json* error = member(answer, "restart_error");
  // Null and false mean no error, while an empty text still counts as one. The order matters: a
  // restart under way hides an error, and an error hides a pending model.
  if (error && !error->is_null() && *error != Json(false)) return ProfileApplyOutcome::restartError;
  if (isTrueValue(member(answer, "model_pending"))) return ProfileApplyOutcome::modelPending;
  return ProfileApplyOutcome::unchanged;
}

std::string ApiProfileApply::restartError() const {
  const Json* error = find("restart_error");
  if (isText(error)) return error->get<std::string>();
  if (error && error->is_object()) return JsonReader(JsonRef(shared(), error)).readText("message");
  // A "restart_error" of true ends here, so the text can be empty while outcome() is restartError.
  return {};
}

std::optional<ApiDevice> ApiProfileApply::device() const {
  const Json* device = find("device");
  if (device && device->is_object() && isText(member(*device, "id"))) return ApiDevice(JsonRef(shared(), device));
  // Without a usable nested "device", the answer itself is taken as the phone if it has a text
  // "id".
  if (isText(find("id"))) return ApiDevice(shared());
  return std::nullopt;
}

}  // namespace zelvo::api
