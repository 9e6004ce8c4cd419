// What the user can buy and what they pay with: the catalogue, offers, coupons, the wallet, cards and invoices.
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

// Shared by plans and regions. The payment options are public too but go without `revalidate`, so
// a change here does not reach them.
RequestOptions catalogueRequest() {
  RequestOptions options = endpoint::publicRequest();
  options.revalidate = true;
  return options;
}

// Used for both changing and deleting a card, so the id passes through pathSegment the same way in
// each.
std::string methodPath(const std::string& paymentMethodId) {
  return "/v1/billing/payment-methods/" + pathSegment(paymentMethodId);
}

// Copies of the objects of "ice_servers"; none when the answer has no such list.
std::optional<std::vector<Json>> iceServersOf(const Json& answer) {
  // On an answer that is not an object, find gives end() as well, so that case also ends as none
  // instead of throwing.
  auto list = answer.find("ice_servers");
  if (list == answer.end() || !list->is_array()) return std::nullopt;
  std::vector<Json> servers;
  // Entries that are not objects are skipped: a list of one object, a null and a 3 gives one
  // server. An empty list gives an empty vector, which stays distinct from none.
  for (const Json& server : *list)
    if (server.is_object()) servers.push_back(server);
  return servers;
}

}  // namespace

// ---- Catalogue and offers ------------------------------------------------------------------------------------------

Task<std::vector<ApiPlan>> BillingClient::plans() {
  RequestOptions options = catalogueRequest();
  JsonReader answer(co_await core_.request("GET", "/v1/plans", options));
  co_return answer.readEachView<ApiPlan>("plans");
}

Task<std::vector<ApiRegion>> BillingClient::regions() {
  RequestOptions options = catalogueRequest();
  Json answer = co_await core_.request("GET", "/v1/regions", options);
  // Must come before the next line, which moves the answer away. Each successful request replaces
  // the stored servers, with none when the answer carries no list; a request that throws leaves
  // the earlier ones.
  iceServers_ = iceServersOf(answer);
  co_return JsonReader(std::move(answer)).readEachView<ApiRegion>("regions");
}

Task<std::vector<ApiOffer>> BillingClient::offers() {
  RequestOptions options;
  try {
    co_return ApiOffer::listFrom(co_await core_.request("GET", "/v1/billing/offers", options));
  } catch (const ApiException& error) {
    // The service may not have the offers route yet.
    if (!error.isRouteMissing() && error.status() != 404) throw;
  }
  // Reached only when the route is missing or the status is 404. The caller gets the same empty
  // list as when there is nothing on offer, while other errors have already been thrown on.
  co_return std::vector<ApiOffer>{};
}

Task<ApiCouponPreview> BillingClient::previewCoupon(std::string code, std::string planId, std::string termId) {
  RequestOptions options = withBody({{"code", code}, {"plan", planId}, {"term", termId}});
  co_return ApiCouponPreview(co_await core_.request("POST", "/v1/billing/coupons/preview", options));
}

Task<ApiPaymentOptions> BillingClient::paymentOptions() {
  RequestOptions options = endpoint::publicRequest();
  co_return ApiPaymentOptions(co_await core_.request("GET", "/v1/billing/payment-options", options));
}

// ---- Wallet --------------------------------------------------------------------------------------------------------

Task<ApiWallet> BillingClient::wallet() {
  RequestOptions options;
  co_return ApiWallet(co_await core_.request("GET", "/v1/billing/wallet", options));
}

Task<Page<ApiWalletEntry>> BillingClient::walletActivity() {
  RequestOptions options;
  // Query values are texts, hence "50" in quotes. No cursor is sent, so repeating the call asks
  // for the same first page again.
  options.query["limit"] = "50";
  JsonReader answer(co_await core_.request("GET", "/v1/billing/wallet/activity", options));
  Page<ApiWalletEntry> page;
  page.items = answer.readEachView<ApiWalletEntry>("entries");
  // Handed on so the caller can tell that more entries exist; this method does not follow it.
  page.nextCursor = answer.readTextOrNone("next_cursor");
  co_return page;
}

Task<std::string> BillingClient::walletCheckout(std::int64_t amountCents, bool saveCard) {
  OrderedJson body{{"amount_cents", amountCents}};
  // The key is sent only when the card is to be saved; `false` is expressed by leaving it out.
  if (saveCard) body["save_card"] = true;
  RequestOptions options = withBody(std::move(body));
  JsonReader answer(co_await core_.request("POST", "/v1/billing/wallet/checkout", options));
  co_return answer.readText("checkout_url");
}

// The key comes from the caller because only the caller knows whether a call repeats an earlier
// top-up. By the usual meaning of an idempotency key, a retry reuses the same key and a new top-up
// needs a new one; otherwise a retry could charge twice.
Task<ApiWallet> BillingClient::topUpWallet(std::int64_t amountCents, std::string idempotencyKey,
                                           std::optional<std::string> paymentMethodId) {
  OrderedJson body{{"amount_cents", amountCents}};
  // Without an id the body names no card at all, rather than carrying a null.
  if (paymentMethodId) body["payment_method_id"] = *paymentMethodId;
  RequestOptions options = endpoint::withKey(withBody(std::move(body)), std::move(idempotencyKey));
  co_return ApiWallet(co_await core_.request("POST", "/v1/billing/wallet/topup", options));
}

// ---- Cards and invoices --------------------------------------------------------------------------------------------

Task<std::vector<ApiPaymentMethod>> BillingClient::paymentMethods() {
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", "/v1/billing/payment-methods", options));
  co_return answer.readViewsOnly<ApiPaymentMethod>("payment_methods");
}

Task<std::string> BillingClient::paymentMethodSetup() {
  // An explicit empty object, since a default-constructed OrderedJson would be sent as null.
  RequestOptions options = withBody(OrderedJson::object());
  JsonReader answer(co_await core_.request("POST", "/v1/billing/payment-methods/setup", options));
  co_return answer.readText("setup_url");
}

// The answer to the change carries the list of cards, so the caller can refresh its view without a
// second request.
Task<std::vector<ApiPaymentMethod>> BillingClient::setDefaultPaymentMethod(std::string paymentMethodId) {
  RequestOptions options = withBody({{"is_default", true}});
  JsonReader answer(co_await core_.request("PATCH", methodPath(paymentMethodId), options));
  co_return answer.readViewsOnly<ApiPaymentMethod>("payment_methods");
}

// Gives the answer back as raw JSON, so its shape is not checked here and reading it is up to the
// caller.
Task<Json> BillingClient::deletePaymentMethod(std::string paymentMethodId) {
  RequestOptions options;
  co_return co_await core_.request("DELETE", methodPath(paymentMethodId), options);
}

Task<std::vector<ApiInvoice>> BillingClient::invoices(std::optional<std::string> kind) {
  RequestOptions options;
  // Without a kind the parameter is left out and the request carries no filter.
  if (kind) options.query["kind"] = *kind;
  JsonReader answer(co_await core_.request("GET", "/v1/billing/invoices", options));
  co_return answer.readEachView<ApiInvoice>("invoices");
}

}  // namespace zelvo::api
