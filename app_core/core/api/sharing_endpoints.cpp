// Lending phones to other accounts, invitation links, and handing a phone over to another owner.
#include <chrono>
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/sharing_client.h"
#include "core/api/dto/instant_text.h"
#include "core/api/endpoint_helpers.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using endpoint::withBody;


std::string sharesPath(const std::string& phoneId) { return "/v1/devices/" + pathSegment(phoneId) + "/shares"; }

// Both ids go through pathSegment but `rest` is appended as it is, so it must be fixed path text
// with its own leading slash, such as "/resend".
std::string sharePath(const std::string& phoneId, const std::string& shareId, std::string_view rest = {}) {
  return sharesPath(phoneId) + "/" + pathSegment(shareId) + std::string(rest);
}

std::string transferPath(const std::string& phoneId) {
  return "/v1/devices/" + pathSegment(phoneId) + "/transfer";
}

// Exactly one of "expires_at" (an instant wins) and "expires_in_days" (null: a share without an end).
void addEnd(OrderedJson& body, const ShareEnd& end) {
  // An end with neither field set still writes a key: "expires_in_days" goes out as null, which
  // asks for a share without an end.
  if (end.at) {
    body["expires_at"] = formatInstant(*end.at);
  } else {
    body["expires_in_days"] = end.days ? OrderedJson(*end.days) : OrderedJson(nullptr);
  }
}

void addRecipient(OrderedJson& body, const Recipient& recipient) {
  // The account number wins when both are given. Without one the email is sent unchecked, even
  // when empty, so the caller must have filled in one of the two.
  if (recipient.accountNumber) {
    body["account_number"] = *recipient.accountNumber;
  } else {
    body["email"] = recipient.email;
  }
}

// Used by all the methods here that answer with a single share, so the key is named in one place.
ApiShare shareOf(Json answer) { return ApiShare(endpoint::wrapped(std::move(answer), "share")); }

ApiTransfer transferOf(Json answer) { return ApiTransfer(endpoint::wrapped(std::move(answer), "transfer")); }

// Sends an empty JSON object, for calls whose path already says everything.
RequestOptions emptyBody() { return withBody(OrderedJson::object()); }

}  // namespace

// ---- Shares of the user's own phone --------------------------------------------------------------------------------

Task<std::vector<ApiShare>> SharingClient::deviceShares(std::string phoneId) {
  // Like the other methods here, this is a member coroutine: it reads core_ after it has been
  // suspended, so the client must outlive the returned task. The texts are taken by value and live
  // in the coroutine itself, so the caller's own strings may go.
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", sharesPath(phoneId), options));
  co_return answer.readEachView<ApiShare>("shares");
}

Task<ApiShare> SharingClient::createShare(std::string phoneId, Recipient recipient, ShareEnd end) {
  OrderedJson body = OrderedJson::object();
  addRecipient(body, recipient);
  addEnd(body, end);
  // withKey gets no key from the caller here; bulkShare is the method that lets the caller supply
  // one.
  RequestOptions options = endpoint::withKey(withBody(std::move(body)));
  co_return shareOf(co_await core_.request("POST", sharesPath(phoneId), options));
}

Task<ApiShare> SharingClient::updateShare(std::string phoneId, std::string shareId, ShareEnd end) {
  OrderedJson body = OrderedJson::object();
  // Always writes an end, so this cannot leave the current one untouched: a default ShareEnd turns
  // a limited share into one without an end.
  addEnd(body, end);
  RequestOptions options = withBody(std::move(body));
  co_return shareOf(co_await core_.request("PATCH", sharePath(phoneId, shareId), options));
}

Task<Json> SharingClient::revokeShare(std::string phoneId, std::string shareId) {
  // The owner's side of ending a share, addressed through the phone and sent with a key.
  // leaveShare is the recipient's side, which knows the share id only.
  RequestOptions options = endpoint::withKey({});
  co_return co_await core_.request("DELETE", sharePath(phoneId, shareId), options);
}

Task<Json> SharingClient::resendShareInvite(std::string phoneId, std::string shareId) {
  RequestOptions options = emptyBody();
  co_return co_await core_.request("POST", sharePath(phoneId, shareId, "/resend"), options);
}

Task<ApiShare> SharingClient::setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                                IdentityProof proof) {
  // The proof is added field by field, so an absent password or code is left out of the body
  // rather than sent as null. With only a code the body is {"allowed": true, "code": "..."}; when
  // both are present, both go out.
  OrderedJson body{{"allowed", allowed}};
  if (proof.password) body["password"] = *proof.password;
  if (proof.code) body["code"] = *proof.code;
  RequestOptions options = withBody(std::move(body));
  co_return shareOf(co_await core_.request("PUT", sharePath(phoneId, shareId, "/biometric"), options));
}

// ---- Shares given to this user and invitations ---------------------------------------------------------------------

Task<std::vector<ApiShare>> SharingClient::incomingShares() {
  RequestOptions options;
  // Same answer shape as deviceShares, but the path names no phone: the result covers the shares
  // given to the signed-in account.
  JsonReader answer(co_await core_.request("GET", "/v1/shares", options));
  co_return answer.readEachView<ApiShare>("shares");
}

Task<ApiShare> SharingClient::acceptShare(std::string shareId) {
  // Accepts by share id; acceptShareInvite does the same for someone who holds an invitation code
  // instead.
  RequestOptions options = emptyBody();
  co_return shareOf(co_await core_.request("POST", "/v1/shares/" + pathSegment(shareId) + "/accept", options));
}

Task<Json> SharingClient::declineShare(std::string shareId) {
  RequestOptions options = emptyBody();
  co_return co_await core_.request("POST", "/v1/shares/" + pathSegment(shareId) + "/decline", options);
}

Task<Json> SharingClient::leaveShare(std::string shareId) {
  RequestOptions options;
  co_return co_await core_.request("DELETE", "/v1/shares/" + pathSegment(shareId), options);
}

Task<ApiShareInvite> SharingClient::shareInvite(std::string code) {
  // Built as a public request, unlike the acceptance below, which uses the ordinary options
  // because the share has to go to an account.
  RequestOptions options = endpoint::publicRequest();
  co_return ApiShareInvite(co_await core_.request("GET", "/v1/shares/invites/" + pathSegment(code), options));
}

Task<ApiShare> SharingClient::acceptShareInvite(std::string code) {
  RequestOptions options = emptyBody();
  co_return shareOf(co_await core_.request("POST", "/v1/shares/invites/" + pathSegment(code) + "/accept", options));
}

// ---- Many phones at once -------------------------------------------------------------------------------------------

Task<ApiBulkShare> SharingClient::bulkShare(std::vector<std::string> phoneIds, Json recipients, ShareEnd end,
                                            std::optional<std::string> idempotencyKey) {
  // Repeated phone ids are reduced by endpoint::distinct before sending, so the answer may cover
  // fewer entries than the list passed in. The recipients are copied over as given, without the
  // choice addRecipient makes.
  OrderedJson body{{"device_ids", endpoint::distinct(phoneIds)}, {"recipients", OrderedJson(recipients)}};
  addEnd(body, end);
  // A caller that repeats a bulk request can pass the same idempotency key again, which marks it
  // as the same request.
  RequestOptions options = endpoint::withKey(withBody(std::move(body)), std::move(idempotencyKey));
  // The one method here that replaces the default limit, since a single call may cover many
  // phones.
  options.limit = endpoint::kBulkLimit;
  co_return ApiBulkShare(co_await core_.request("POST", "/v1/devices/bulk/shares", options));
}

// ---- Ownership transfer --------------------------------------------------------------------------------------------

Task<ApiTransfer> SharingClient::offerTransfer(std::string phoneId, Recipient recipient, Json carry,
                                               std::optional<std::string> message) {
  OrderedJson body = OrderedJson::object();
  addRecipient(body, recipient);
  // An empty message counts as none and its key is left out.
  if (message && !message->empty()) body["message"] = *message;
  // Always present in the body, even when the caller passes a null value.
  body["carry"] = OrderedJson(carry);
  RequestOptions options = endpoint::withKey(withBody(std::move(body)));
  co_return transferOf(co_await core_.request("POST", transferPath(phoneId), options));
}

Task<Json> SharingClient::cancelTransfer(std::string phoneId) {
  // Addressed by phone, as the offer was, so the owner needs no transfer id; the recipient's
  // accept and decline below use that id instead.
  RequestOptions options;
  co_return co_await core_.request("DELETE", transferPath(phoneId), options);
}

Task<std::vector<ApiTransfer>> SharingClient::incomingTransfers() {
  RequestOptions options;
  // The transfers listed here carry the ids that acceptTransfer and declineTransfer expect.
  JsonReader answer(co_await core_.request("GET", "/v1/transfers", options));
  co_return answer.readEachView<ApiTransfer>("transfers");
}

Task<ApiTransfer> SharingClient::acceptTransfer(std::string transferId) {
  RequestOptions options = emptyBody();
  co_return transferOf(co_await core_.request("POST", "/v1/transfers/" + pathSegment(transferId) + "/accept", options));
}

Task<Json> SharingClient::declineTransfer(std::string transferId) {
  // Returns the raw answer, while acceptTransfer reads a transfer out of it; callers should not
  // expect an ApiTransfer after declining.
  RequestOptions options = emptyBody();
  co_return co_await core_.request("POST", "/v1/transfers/" + pathSegment(transferId) + "/decline", options);
}

}  // namespace zelvo::api
