// The signed-in account: profile, avatar, preferences, security, passkeys and legal texts.
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/account_client.h"
#include "core/api/clients/bytes_client.h"
#include "core/api/endpoint_helpers.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using endpoint::withBody;

// Fetching, uploading and deleting must share this key, because the two changes erase the kept
// picture by it.
constexpr const char* kAvatarKey = "avatar";

// Keys the service may send beside the account object instead of inside it.
constexpr const char* kBesideKeys[] = {"passkey_count",   "avatar",        "agreements",
                                       "agreements_outdated", "support_only", "support_email",
                                       "suspended_message",   "suspended_code", "deletion"};

// For answers to changes of the account. Unlike mergedAccount, it does not consult kBesideKeys, so
// use the other one where values may arrive beside the account object.
ApiAccount accountOf(Json answer) { return ApiAccount(endpoint::wrapped(std::move(answer), "account")); }

// A value inside the account always wins over the one beside it.
ApiAccount mergedAccount(const Json& answer) {
  auto inner = answer.find("account");
  // Without an "account" object the whole answer is taken as the account, so a flat answer is read
  // too.
  if (inner == answer.end() || !inner->is_object()) return ApiAccount(answer);
  Json account = *inner;
  for (const char* key : kBesideKeys) {
    auto beside = answer.find(key);
    // Tests for the key, not for a value: a null inside the account stays null even if a value
    // lies beside it. For example, {"account": {"name": "x"}, "passkey_count": 2} becomes {"name":
    // "x", "passkey_count": 2}.
    if (!account.contains(key) && beside != answer.end() && !beside->is_null()) account[key] = *beside;
  }
  return ApiAccount(std::move(account));
}

// The password, then the code, each only when given and not empty; no body at all when neither is.
RequestOptions proofOptions(const IdentityProof& proof) {
  RequestOptions options;
  // The ordered type keeps the keys as they are inserted; plain Json sorts them by name and would
  // put "code" before "password".
  OrderedJson body = OrderedJson::object();
  if (proof.password && !proof.password->empty()) body["password"] = *proof.password;
  if (proof.code && !proof.code->empty()) body["code"] = *proof.code;
  if (!body.empty()) options.body = std::move(body);
  return options;
}

RequestOptions codeBody(const std::string& code) { return withBody({{"code", code}}); }

// Sends {} as the body, which differs from default RequestOptions, where the body is unset and
// none is described.
RequestOptions emptyBody() { return withBody(OrderedJson::object()); }

}  // namespace

// ---- The account ---------------------------------------------------------------------------------------------------

Task<ApiAccount> AccountClient::account() {
  RequestOptions options;
  co_return mergedAccount(co_await core_.request("GET", "/v1/account", options));
}

// Text parameters are taken by value throughout these coroutines: the coroutine frame then owns
// them, and a caller's temporary may end while the request is still waiting.
Task<ApiAccount> AccountClient::updateAccount(std::string name) {
  RequestOptions options = withBody({{"name", name}});
  co_return accountOf(co_await core_.request("PATCH", "/v1/account", options));
}

Task<ApiAccount> AccountClient::setDateOfBirth(std::string dateOfBirth) {
  RequestOptions options = withBody({{"date_of_birth", dateOfBirth}});
  co_return accountOf(co_await core_.request("PUT", "/v1/account/date-of-birth", options));
}

// The proof travels in the body of the DELETE, not in the query, so the password and the code stay
// out of the address.
Task<ApiAccountDeletion> AccountClient::deleteAccount(IdentityProof proof) {
  RequestOptions options = proofOptions(proof);
  co_return ApiAccountDeletion(co_await core_.request("DELETE", "/v1/account", options));
}

Task<ApiAccount> AccountClient::cancelAccountDeletion(IdentityProof proof) {
  RequestOptions options = proofOptions(proof);
  // Read with mergedAccount, as in account(), so that a "deletion" or suspension value sent beside
  // the account still reaches the result.
  co_return mergedAccount(co_await core_.request("POST", "/v1/account/deletion/cancel", options));
}

Task<std::optional<Bytes>> AccountClient::avatar() {
  BytesClient::ImageFetch how;
  how.needsBytes = true;
  // fetchImage is given a whole address where request takes a path, so the base address is put in
  // front. It comes from the core, which may have been given another one than ApiConfig holds.
  co_return co_await bytes_.fetchImage(kAvatarKey, core_.baseUrl() + "/v1/account/avatar", how);
}

Task<ApiAccount> AccountClient::uploadAvatar(UploadSource source, std::string contentType) {
  // Dropped first: even a failed upload may have replaced the picture.
  bytes_.images_.erase(kAvatarKey);
  BytesClient::UploadOptions options;
  options.contentType = std::move(contentType);
  co_return accountOf(co_await bytes_.upload("/v1/account/avatar", "avatar", std::move(source), std::move(options)));
}

Task<Json> AccountClient::deleteAvatar() {
  // Erased before the request, so the kept entry is gone even when the deletion then fails with an
  // exception.
  bytes_.images_.erase(kAvatarKey);
  RequestOptions options;
  co_return co_await core_.request("DELETE", "/v1/account/avatar", options);
}

Task<Json> AccountClient::preferences() {
  RequestOptions options;
  // Lets a fresh kept answer serve this read, or has an older one revalidated by its ETag. The
  // reads of the account and of the notification settings leave this off.
  options.revalidate = true;
  co_return co_await core_.request("GET", "/v1/account/preferences", options);
}

Task<Json> AccountClient::updatePreferences(Json preferences) {
  RequestOptions options;
  // The caller's JSON becomes the whole body. Nothing is merged with preferences read earlier, so
  // the caller decides which keys the PATCH carries.
  options.body = std::move(preferences);
  co_return co_await core_.request("PATCH", "/v1/account/preferences", options);
}

Task<ApiNotificationSettings> AccountClient::notificationSettings() {
  RequestOptions options;
  co_return ApiNotificationSettings(co_await core_.request("GET", "/v1/account/notification-settings", options));
}

Task<ApiNotificationSettings> AccountClient::updateNotificationSettings(Json settings) {
  RequestOptions options;
  options.body = std::move(settings);
  co_return ApiNotificationSettings(co_await core_.request("PATCH", "/v1/account/notification-settings", options));
}

Task<Json> AccountClient::registerPushToken(std::string platform, std::string token) {
  RequestOptions options = withBody({{"platform", platform}, {"token", token}});
  co_return co_await core_.request("POST", "/v1/push-tokens", options);
}

Task<std::vector<ApiLegalDocument>> AccountClient::legalDocuments() {
  // Starts from publicRequest instead of default options, whose auth is on, since legal texts are
  // not tied to the account.
  RequestOptions options = endpoint::publicRequest();
  JsonReader answer(co_await core_.request("GET", "/v1/legal", options));
  co_return answer.readEachView<ApiLegalDocument>("documents");
}

// ---- Security and signed-in devices --------------------------------------------------------------------------------

Task<std::vector<ApiAccountSession>> AccountClient::accountSessions() {
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", "/v1/account/sessions", options));
  co_return answer.readEachView<ApiAccountSession>("sessions");
}

Task<Json> AccountClient::revokeSession(std::string sessionId) {
  RequestOptions options;
  // The id passes through pathSegment before it joins the path, as the passkey id does below; an
  // id added raw could change which address is reached.
  co_return co_await core_.request("DELETE", "/v1/account/sessions/" + pathSegment(sessionId), options);
}

// Uses the path of revokeSession without an id: a DELETE on the collection itself. The result is
// the number the service reports under "revoked", not one counted here.
Task<std::int64_t> AccountClient::revokeOtherSessions() {
  RequestOptions options;
  JsonReader answer(co_await core_.request("DELETE", "/v1/account/sessions", options));
  co_return answer.readInt("revoked");
}

Task<Json> AccountClient::changePassword(std::string currentPassword, std::string newPassword) {
  RequestOptions options = withBody({{"current_password", currentPassword}, {"new_password", newPassword}});
  co_return co_await core_.request("POST", "/v1/account/password", options);
}

Task<Json> AccountClient::requestEmailChange(std::string newEmail, IdentityProof proof,
                                             std::optional<std::string> currentEmailCode) {
  // Built by hand because proofOptions has no room for the other keys. The rule differs too: here
  // a value is sent whenever it is present, so a password of "" goes out as an empty string, where
  // proofOptions would leave it out.
  OrderedJson body{{"new_email", newEmail}};
  if (proof.password) body["password"] = *proof.password;
  if (proof.code) body["code"] = *proof.code;
  if (currentEmailCode) body["current_email_code"] = *currentEmailCode;
  RequestOptions options = withBody(std::move(body));
  co_return co_await core_.request("POST", "/v1/account/email/change", options);
}

// Completes what requestEmailChange began. This step gives back the account, while the request
// step gives only the raw answer.
Task<ApiAccount> AccountClient::confirmEmailChange(std::string code) {
  RequestOptions options = codeBody(code);
  co_return accountOf(co_await core_.request("POST", "/v1/account/email/change/confirm", options));
}

Task<Json> AccountClient::resendEmailVerification() {
  RequestOptions options = emptyBody();
  co_return co_await core_.request("POST", "/v1/account/verify-email/resend", options);
}

// Comes before enableTwoFactor: this call returns the setup data, and a code is then sent with the
// enabling call.
Task<TwoFactorSetup> AccountClient::setupTwoFactor() {
  RequestOptions options = emptyBody();
  co_return TwoFactorSetup(co_await core_.request("POST", "/v1/account/2fa/setup", options));
}

Task<Json> AccountClient::enableTwoFactor(std::string code) {
  RequestOptions options = codeBody(code);
  co_return co_await core_.request("POST", "/v1/account/2fa/enable", options);
}

Task<Json> AccountClient::disableTwoFactor(std::string code) {
  RequestOptions options = codeBody(code);
  co_return co_await core_.request("POST", "/v1/account/2fa/disable", options);
}

// The e-mail method has send, enable and disable paths of its own, so these three calls are
// separate from enableTwoFactor and disableTwoFactor above.
Task<Json> AccountClient::sendEmailTwoFactorCode() {
  RequestOptions options = emptyBody();
  co_return co_await core_.request("POST", "/v1/account/2fa/email/send", options);
}

Task<Json> AccountClient::enableEmailTwoFactor(std::string code) {
  RequestOptions options = codeBody(code);
  co_return co_await core_.request("POST", "/v1/account/2fa/email/enable", options);
}

Task<Json> AccountClient::disableEmailTwoFactor(std::string code) {
  RequestOptions options = codeBody(code);
  co_return co_await core_.request("POST", "/v1/account/2fa/email/disable", options);
}

Task<std::vector<ApiPasskey>> AccountClient::passkeys() {
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", "/v1/account/passkeys", options));
  co_return answer.readEachView<ApiPasskey>("passkeys");
}

// Gives the raw answer and no account. An ApiAccount read earlier keeps its passkey count until
// account() is asked again.
Task<Json> AccountClient::deletePasskey(std::string passkeyId) {
  RequestOptions options;
  co_return co_await core_.request("DELETE", "/v1/account/passkeys/" + pathSegment(passkeyId), options);
}

}  // namespace zelvo::api
