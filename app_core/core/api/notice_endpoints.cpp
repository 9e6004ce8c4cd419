// The service's news and help, in-app notifications, this app's release and the account's feature flags.
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/notices_client.h"
#include "core/api/endpoint_helpers.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

}  // namespace

// Asks for at most 20 items through the "limit" query; no cursor is sent, so older news is out of
// reach of this call.
Task<std::vector<ApiNewsItem>> NoticesClient::news() {
  RequestOptions options = endpoint::publicRequest();
  options.query["limit"] = "20";
  JsonReader answer(co_await core_.request("GET", "/v1/news", options));
  co_return answer.readViewsOnly<ApiNewsItem>("items");
}

Task<std::vector<ApiNewsItem>> NoticesClient::liveIncidents() {
  RequestOptions options = endpoint::publicRequest();
  JsonReader answer(co_await core_.request("GET", "/v1/news/live", options));
  co_return answer.readViewsOnly<ApiNewsItem>("items");
}

Task<std::vector<Json>> NoticesClient::kbIndex() {
  RequestOptions options = endpoint::publicRequest();
  JsonReader answer(co_await core_.request("GET", "/v1/kb", options));
  std::vector<Json> categories;
  // Every category is copied out as plain JSON, so the returned list does not depend on the answer
  // it was read from.
  for (const JsonRef& category : answer.readObjectsOnly("categories")) categories.push_back(*category);
  co_return categories;
}

// The path is handed on as given: nothing is escaped here, so a caller that builds it from data
// has to encode its segments first.
Task<Json> NoticesClient::requestPublic(std::string path) {
  RequestOptions options = endpoint::publicRequest();
  co_return co_await core_.request("GET", path, options);
}

Task<NotificationPage> NoticesClient::notifications(std::int64_t limit) {
  RequestOptions options;
  options.query["limit"] = std::to_string(limit);
  co_return NotificationPage::fromAnswer(shareJson(co_await core_.request("GET", "/v1/notifications", options)));
}

// `all` wins over `ids`: with it set the body is {"all": true} and any ids are ignored. Otherwise
// "ids" is always present, as the given list or as null when there is none.
Task<Json> NoticesClient::markNotificationsRead(bool all, std::optional<std::vector<std::string>> ids) {
  OrderedJson body = OrderedJson::object();
  if (all) {
    body["all"] = true;
  } else {
    body["ids"] = ids ? OrderedJson(*ids) : OrderedJson(nullptr);
  }
  RequestOptions options = endpoint::withBody(std::move(body));
  co_return co_await core_.request("POST", "/v1/notifications/read", options);
}

Task<ApiAppRelease> NoticesClient::appRelease(std::optional<std::string> architecture) {
  RequestOptions options = endpoint::publicRequest();
  options.query["platform"] = "linux";
  if (architecture) options.query["arch"] = *architecture;
  co_return ApiAppRelease::fromAnswer(shareJson(co_await core_.request("GET", "/v1/app/release", options)));
}

// Keeps the names whose value is the boolean true: {"a": true, "b": 1, "c": false} gives just "a".
// A missing "flags", or one that is not an object, gives an empty set instead of an error.
Task<std::set<std::string>> NoticesClient::featureFlags() {
  RequestOptions options;
  Json answer = co_await core_.request("GET", "/v1/flags", options);
  std::set<std::string> on;
  auto flags = answer.find("flags");
  if (flags == answer.end() || !flags->is_object()) co_return on;
  for (const auto& [name, value] : flags->items())
    if (value.is_boolean() && value.get<bool>()) on.insert(name);
  co_return on;
}

}  // namespace zelvo::api
