// The user's phones: listing, settings, power, pictures and fingerprint unlock.
#include <algorithm>
#include <chrono>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/bytes_client.h"
#include "core/api/clients/phones_client.h"
#include "core/api/endpoint_helpers.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using endpoint::withBody;

// Only the id is escaped; `rest` is appended as it is and must bring its own leading slash. For
// example, "a/b" with "/start" gives "/v1/devices/a%2Fb/start".
std::string phonePath(const std::string& phoneId, std::string_view rest = {}) {
  return "/v1/devices/" + pathSegment(phoneId) + std::string(rest);
}

// Replaces any key already in the options with a new one, so two calls of the same method count as
// two separate operations. Methods that take a key as a parameter leave it to the caller whether a
// repeat shares the earlier key.
RequestOptions withFreshKey(RequestOptions options = {}) {
  options.idempotencyKey = ApiCore::newIdempotencyKey();
  return options;
}

// Must give the same text as the small branch in `deviceThumbnail`, or a seeded picture would not
// be found under the key used for fetching.
std::string smallKey(const std::string& phoneId) { return "small:" + phoneId; }

}  // namespace

std::string_view wireName(ResetMode mode) { return mode == ResetMode::soft ? "soft" : "factory"; }

std::string_view wireName(PowerAction action) {
  switch (action) {
    case PowerAction::start:
      return "start";
    case PowerAction::stop:
      return "stop";
    case PowerAction::restart:
      // Leaves the switch for the final return, which gives the function a result on every path. A
      // new action needs its own case, otherwise it would be sent as "restart".
      break;
  }
  return "restart";
}

// ---- Phones and their settings -------------------------------------------------------------------------------------

Task<Page<ApiDevice>> PhonesClient::devices(std::optional<std::string> cursor) {
  RequestOptions options;
  // Without a cursor this asks for the first page. To go on, the caller passes back the
  // `nextCursor` of the page before.
  if (cursor) options.query["cursor"] = *cursor;
  options.query["limit"] = "100";
  options.revalidate = !cursor;  // only the first page is kept and revalidated by its ETag
  JsonReader answer(co_await core_.request("GET", "/v1/devices", options));
  Page<ApiDevice> page;
  page.items = answer.readEachView<ApiDevice>("devices");
  page.nextCursor = answer.readTextOrNone("next_cursor");
  co_return page;
}

Task<ApiDeviceDetail> PhonesClient::device(std::string phoneId) {
  RequestOptions options;
  co_return ApiDeviceDetail(co_await core_.request("GET", phonePath(phoneId), options));
}

Task<ApiDevice> PhonesClient::createDevice(NewPhoneOrder order, std::string idempotencyKey) {
  OrderedJson body{{"plan", order.plan}, {"region", order.region}, {"android_version", order.androidVersion}};
  // An offer takes the place of both term and coupon: when one is set, "term" is not sent and a
  // coupon in the order is ignored. Without an offer the term is always sent, and the coupon only
  // if it is not empty.
  const bool withOffer = !order.offer.empty();
  if (withOffer) {
    body["offer"] = order.offer;
  } else {
    body["term"] = order.term;
  }
  body["name"] = order.name;
  if (!withOffer && !order.coupon.empty()) body["coupon"] = order.coupon;
  // Sent only to switch renewal off; when the order wants renewal the key is absent and the
  // service's default applies.
  if (!order.autoRenew) body["auto_renew"] = false;
  RequestOptions options = withBody(body);
  // The key comes from the caller, so that repeating an order after an unclear failure can carry
  // the same key instead of asking for a second phone.
  options.idempotencyKey = std::move(idempotencyKey);
  JsonReader answer(co_await core_.request("POST", "/v1/devices", options));
  std::optional<ApiDevice> device = answer.readView<ApiDevice>("device");
  // A successful answer without a device is reported as a type error, so the caller gets either a
  // phone or an exception.
  if (!device) throw JsonTypeError("\"device\"", "object", nullptr);
  co_return std::move(*device);
}

Task<Json> PhonesClient::renameDevice(std::string phoneId, std::string name) {
  RequestOptions options = withBody({{"name", name}});
  co_return co_await core_.request("PATCH", phonePath(phoneId), options);
}

Task<Json> PhonesClient::setDeviceModel(std::string phoneId, std::string model) {
  RequestOptions options = withBody({{"model", model}});
  co_return co_await core_.request("PATCH", phonePath(phoneId), options);
}

Task<ApiProfileApply> PhonesClient::applyDeviceProfile(std::string phoneId, std::string profileId) {
  // The profile travels with both flags set in one PATCH; a caller cannot apply a profile here
  // without also asking for the restart.
  OrderedJson body{{"model_profile", profileId}, {"model_on_device", true}, {"restart", true}};
  RequestOptions options = withBody(body);
  co_return ApiProfileApply(co_await core_.request("PATCH", phonePath(phoneId), options));
}

Task<ApiDevice> PhonesClient::updateDeviceStream(std::string phoneId, StreamSettingsChange change) {
  // Each setting has three states: null clears it, a value sets it, and a missing key does not
  // mention it. The clear flags win over values given alongside them.
  OrderedJson body = OrderedJson::object();
  if (change.clearQuality) {
    body["stream_quality"] = nullptr;
  } else if (change.quality) {
    body["stream_quality"] = *change.quality;
  }
  if (change.clearResolution) {
    // A resolution is sent as a pair: a width of 1080 without a height adds nothing to the body.
    // If no setting is chosen at all, the body is still an object, {}.
    body["resolution"] = nullptr;
  } else if (change.width && change.height) {
    body["resolution"] = OrderedJson{{"width", *change.width}, {"height", *change.height}};
  }
  RequestOptions options = withBody(body);
  co_return ApiDevice(co_await core_.request("PATCH", phonePath(phoneId), options));
}

Task<Json> PhonesClient::deleteDevice(std::string phoneId) {
  RequestOptions options = withFreshKey();
  co_return co_await core_.request("DELETE", phonePath(phoneId), options);
}

Task<std::vector<ApiDeviceProfile>> PhonesClient::deviceProfiles() {
  RequestOptions options;
  co_return ApiDeviceProfile::listFrom(co_await core_.request("GET", "/v1/device-profiles", options));
}

Task<ApiDevice> PhonesClient::setRestartSchedule(std::string phoneId, Json schedule) {
  RequestOptions options;
  // The schedule becomes the whole body, without a wrapping key or a check of its fields, so the
  // caller must supply it in the shape the route takes.
  options.body = std::move(schedule);
  co_return ApiDevice(co_await core_.request("PUT", phonePath(phoneId, "/restart-schedule"), options));
}

Task<Json> PhonesClient::clearRestartSchedule(std::string phoneId) {
  RequestOptions options;
  co_return co_await core_.request("DELETE", phonePath(phoneId, "/restart-schedule"), options);
}

// ---- Power ---------------------------------------------------------------------------------------------------------

Task<Json> PhonesClient::startDevice(std::string phoneId) {
  RequestOptions options = withFreshKey();
  co_return co_await core_.request("POST", phonePath(phoneId, "/start"), options);
}

Task<Json> PhonesClient::stopDevice(std::string phoneId) {
  RequestOptions options = withFreshKey();
  co_return co_await core_.request("POST", phonePath(phoneId, "/stop"), options);
}

Task<Json> PhonesClient::restartDevice(std::string phoneId) {
  RequestOptions options = withFreshKey();
  co_return co_await core_.request("POST", phonePath(phoneId, "/restart"), options);
}

Task<bool> PhonesClient::lockDevice(std::string phoneId) {
  RequestOptions options = withFreshKey();
  Json answer = co_await core_.request("POST", phonePath(phoneId, "/lock"), options);
  auto locked = answer.find("locked");
  // Only an explicit boolean false counts as not locked. {"locked": false} gives false, while {}
  // or a value of another type gives true, because the request itself succeeded.
  co_return !(locked != answer.end() && locked->is_boolean() && !locked->get<bool>());
}

Task<ResetMode> PhonesClient::resetDevice(std::string phoneId, ResetMode mode) {
  RequestOptions options = withFreshKey(withBody({{"mode", wireName(mode)}}));
  Json answer = co_await core_.request("POST", phonePath(phoneId, "/reset"), options);
  auto said = answer.find("mode");
  // Reports the mode the service names, not the one requested. Anything other than "soft",
  // including no mode at all, is read as a factory reset, the more drastic of the two.
  co_return said != answer.end() && *said == "soft" ? ResetMode::soft : ResetMode::factory;
}

Task<ApiBulkPower> PhonesClient::bulkPower(PowerAction action, std::vector<std::string> phoneIds,
                                           std::string idempotencyKey) {
  std::vector<std::string> unique;
  // Drops repeated ids and keeps the order of first appearance: a, b, a becomes a, b. An id is
  // moved only after the search has missed, so the comparison always sees its text intact.
  for (std::string& id : phoneIds)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(std::move(id));
  RequestOptions options = withBody({{"action", wireName(action)}, {"device_ids", unique}});
  options.idempotencyKey = std::move(idempotencyKey);
  options.limit = endpoint::kBulkLimit;
  co_return ApiBulkPower(co_await core_.request("POST", "/v1/devices/bulk/power", options));
}

// ---- Pictures ------------------------------------------------------------------------------------------------------

Task<std::optional<Bytes>> PhonesClient::deviceThumbnail(std::string phoneId, bool small) {
  // The two sizes are kept under different keys, so a small picture never replaces the full one of
  // the same phone.
  std::string key = (small ? "small:" : "device:") + phoneId;
  std::string address = core_.baseUrl() + phonePath(phoneId, "/thumbnail") + (small ? "?size=small" : "");
  BytesClient::ImageFetch how{"image/jpeg", true};
  co_return co_await bytes_.fetchImage(std::move(key), std::move(address), std::move(how));
}

std::optional<std::string> PhonesClient::smallThumbnailEtag(const std::string& phoneId) const {
  const KeptImages::Entry* kept = bytes_.images_.find(smallKey(phoneId));
  // The tag is copied out, so the result stays valid if the kept picture is later replaced;
  // nothing kept gives none.
  return kept ? std::optional<std::string>(kept->etag) : std::nullopt;
}

void PhonesClient::seedSmallThumbnail(const std::string& phoneId, std::string etag, Bytes bytes) {
  // An empty picture is ignored, which leaves whatever is already kept for this phone in place.
  if (bytes.empty()) return;
  bytes_.images_.keep(smallKey(phoneId), std::move(etag), std::move(bytes));
}

Task<std::optional<ApiThumbnail>> PhonesClient::refreshThumbnail(std::string phoneId) {
  RequestOptions options;
  JsonReader answer(co_await core_.request("POST", phonePath(phoneId, "/thumbnail/refresh"), options));
  co_return answer.readViewIfAny<ApiThumbnail>("thumbnail");
}

Task<ApiScreenshot> PhonesClient::screenshot(std::string phoneId) {
  RequestOptions options = withFreshKey();
  co_return ApiScreenshot(co_await core_.request("POST", phonePath(phoneId, "/screenshot"), options));
}

// ---- Fingerprint unlock --------------------------------------------------------------------------------------------

Task<ApiBiometricState> PhonesClient::biometric(std::string phoneId) {
  RequestOptions options;
  co_return ApiBiometricState(co_await core_.request("GET", phonePath(phoneId, "/biometric"), options));
}

Task<bool> PhonesClient::setBiometric(std::string phoneId, bool enabled) {
  RequestOptions options = withBody({{"enabled", enabled}});
  Json answer = co_await core_.request("PUT", phonePath(phoneId, "/biometric"), options);
  auto said = answer.find("enabled");
  // The service has the last word when it answers with a boolean; otherwise the requested value is
  // taken as the new state.
  co_return said != answer.end() && said->is_boolean() ? said->get<bool>() : enabled;
}

Task<Json> PhonesClient::enrollBiometric(std::string phoneId) {
  RequestOptions options;
  co_return co_await core_.request("POST", phonePath(phoneId, "/biometric/enroll"), options);
}

Task<ApiBiometricLog> PhonesClient::biometricLog(std::string phoneId, std::optional<std::string> before) {
  RequestOptions options;
  if (before) options.query["before"] = *before;
  co_return ApiBiometricLog(co_await core_.request("GET", phonePath(phoneId, "/biometric/log"), options));
}

Task<Json> PhonesClient::biometricWake(std::string phoneId) {
  RequestOptions options;
  co_return co_await core_.request("POST", phonePath(phoneId, "/biometric/wake"), options);
}

Task<ApiBiometricChallenge> PhonesClient::biometricChallenge(std::string phoneId, std::string promptId) {
  RequestOptions options = withBody({{"prompt_id", promptId}});
  co_return ApiBiometricChallenge(co_await core_.request("POST", phonePath(phoneId, "/biometric/challenge"), options));
}

Task<Json> PhonesClient::biometricTouch(std::string phoneId, std::string challengeId, Json credential) {
  // The credential is converted because the body is ordered JSON. Its own keys stay in the sorted
  // order that nlohmann::json gives them.
  OrderedJson body{{"challenge_id", challengeId}, {"credential", OrderedJson(credential)}};
  RequestOptions options = withBody(body);
  co_return co_await core_.request("POST", phonePath(phoneId, "/biometric/touch"), options);
}

}  // namespace zelvo::api
