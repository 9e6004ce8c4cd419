// Each phone's subscription and renewing many phones at once.
#include <chrono>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/billing_client.h"
#include "core/api/endpoint_helpers.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using endpoint::withBody;
using endpoint::withKey;


// The id is escaped as one path segment but `rest` is appended as it stands, so it must bring its
// own slash: "/renew" gives a path ending in /subscription/renew.
std::string subscriptionPath(const std::string& phoneId, std::string_view rest = {}) {
  return "/v1/devices/" + pathSegment(phoneId) + "/subscription" + std::string(rest);
}

ApiSubscription subscriptionOf(Json answer) {
  return ApiSubscription(endpoint::wrapped(std::move(answer), "subscription"));
}

}  // namespace

// Parameters are taken by value here and below: the coroutine frame then owns them, and the
// caller's strings may go before the task has finished.
Task<ApiSubscriptionView> BillingClient::subscriptionView(std::string phoneId) {
  RequestOptions options;
  co_return ApiSubscriptionView(co_await core_.request("GET", subscriptionPath(phoneId), options));
}

// A field left unset is omitted from the body, so the request names only what the caller chose to
// change.
Task<ApiSubscription> BillingClient::updateSubscription(std::string phoneId, std::optional<bool> autoRenew,
                                                        std::optional<std::string> term,
                                                        std::optional<std::string> idempotencyKey) {
  // Starts as an object, so with neither field set the body is {} and not null.
  OrderedJson body = OrderedJson::object();
  // Tests whether a value is present, not what it is: autoRenew = false without a term sends
  // {"auto_renew": false}.
  if (autoRenew) body["auto_renew"] = *autoRenew;
  if (term) body["term"] = *term;
  RequestOptions options = withKey(withBody(std::move(body)), std::move(idempotencyKey));
  co_return subscriptionOf(co_await core_.request("PATCH", subscriptionPath(phoneId), options));
}

Task<ApiSubscription> BillingClient::renewSubscription(std::string phoneId, std::optional<std::string> idempotencyKey) {
  RequestOptions options = withKey({}, std::move(idempotencyKey));
  co_return subscriptionOf(co_await core_.request("POST", subscriptionPath(phoneId, "/renew"), options));
}

Task<ApiSubscription> BillingClient::extendSubscription(std::string phoneId, std::string termId,
                                                        std::optional<std::string> coupon,
                                                        std::optional<std::string> idempotencyKey) {
  OrderedJson body{{"term", termId}};
  // An empty coupon counts as none and is left out, whereas the term is sent whatever it holds.
  if (coupon && !coupon->empty()) body["coupon"] = *coupon;
  RequestOptions options = withKey(withBody(std::move(body)), std::move(idempotencyKey));
  co_return subscriptionOf(co_await core_.request("POST", subscriptionPath(phoneId, "/extend"), options));
}

// Shares its path with upgradeSubscription; only the method, GET here and POST there, separates
// asking for the quote from upgrading.
Task<ApiUpgradeQuote> BillingClient::upgradeQuote(std::string phoneId) {
  RequestOptions options;
  co_return ApiUpgradeQuote(co_await core_.request("GET", subscriptionPath(phoneId, "/upgrade"), options));
}

Task<ApiUpgradeResult> BillingClient::upgradeSubscription(std::string phoneId, std::string planId,
                                                          std::optional<std::string> idempotencyKey) {
  RequestOptions options = withKey(withBody({{"plan_id", planId}}), std::move(idempotencyKey));
  // The answer is dropped and the result below is default-built, so it carries nothing from the
  // service; awaiting still matters, as an exception from the request reaches the caller here.
  co_await core_.request("POST", subscriptionPath(phoneId, "/upgrade"), options);
  co_return ApiUpgradeResult();
}

Task<ApiRefundQuote> BillingClient::refundQuote(std::string phoneId) {
  RequestOptions options;
  co_return ApiRefundQuote(co_await core_.request("GET", subscriptionPath(phoneId, "/refund"), options));
}

// The scope goes out as given, with no check here. As with the upgrade, the quote and the refund
// itself differ only by method on one path.
Task<ApiRefundResult> BillingClient::refundSubscription(std::string phoneId, std::string scope,
                                                        std::optional<std::string> idempotencyKey) {
  RequestOptions options = withKey(withBody({{"scope", scope}}), std::move(idempotencyKey));
  co_return ApiRefundResult(co_await core_.request("POST", subscriptionPath(phoneId, "/refund"), options));
}

// The idempotency key is mandatory here, unlike in the single-phone calls, where it may be left
// unset.
Task<ApiBulkRenew> BillingClient::bulkRenew(std::vector<std::string> phoneIds, std::string idempotencyKey,
                                            std::optional<std::string> term, std::map<std::string, std::string> terms) {
  OrderedJson body{{"device_ids", endpoint::distinct(phoneIds)}};
  if (term) body["term"] = *term;
  // `term` is one value for the whole call and `terms` a map of strings; both are sent when both
  // are given, and the map's keys are not compared with phoneIds here.
  if (!terms.empty()) body["terms"] = terms;
  RequestOptions options = withKey(withBody(std::move(body)), std::move(idempotencyKey));
  // Set after withKey has returned the finished options, and only for this call, which covers many
  // phones in one request.
  options.limit = endpoint::kBulkLimit;
  co_return ApiBulkRenew(co_await core_.request("POST", "/v1/devices/bulk/renew", options));
}

}  // namespace zelvo::api
