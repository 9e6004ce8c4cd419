/*
 * Declares the calls on the signed-in account as tasks to be awaited, each giving a typed view or
 * the answer's plain JSON. The client keeps no account data of its own: it holds only references
 * to the shared request core and the bytes client, so a caller that wants the changed account must
 * keep the result it is handed.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/api_account.h"
#include "core/api/dto/device_login_views.h"
#include "core/api/dto/notification_views.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/transfer_control.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// The signed-in account: profile, avatar, preferences, sessions, password, e-mail, second factors and passkeys.
class AccountClient {
 public:
  // Both objects are borrowed and must outlive this client and its unfinished tasks.
  AccountClient(ApiCore& core, BytesClient& bytes) : core_(core), bytes_(bytes) {}
  // With copying deleted there is no implicit move either, so the client stays where it was built.
  AccountClient(const AccountClient&) = delete;
  AccountClient& operator=(const AccountClient&) = delete;

  // The account with the account keys that stand beside it merged in; a key inside the account wins.
  [[nodiscard]] Task<ApiAccount> account();
  // Text arguments are taken by value throughout, so a suspended task does not depend on the
  // caller's strings staying alive.
  [[nodiscard]] Task<ApiAccount> updateAccount(std::string name);
  // `dateOfBirth` is DateOfBirth::wire of the chosen date.
  [[nodiscard]] Task<ApiAccount> setDateOfBirth(std::string dateOfBirth);
  // Without a password or a code the DELETE carries no body at all.
  [[nodiscard]] Task<ApiAccountDeletion> deleteAccount(IdentityProof proof);
  [[nodiscard]] Task<ApiAccount> cancelAccountDeletion(IdentityProof proof);
  // None is a possible result besides the bytes, so test it before use.
  [[nodiscard]] Task<std::optional<Bytes>> avatar();
  [[nodiscard]] Task<ApiAccount> uploadAvatar(UploadSource source, std::string contentType);
  [[nodiscard]] Task<nlohmann::json> deleteAvatar();
  [[nodiscard]] Task<nlohmann::json> preferences();
  [[nodiscard]] Task<nlohmann::json> updatePreferences(nlohmann::json preferences);
  [[nodiscard]] Task<ApiNotificationSettings> notificationSettings();
  // Takes plain JSON but gives the typed settings, the same type `notificationSettings` gives.
  [[nodiscard]] Task<ApiNotificationSettings> updateNotificationSettings(nlohmann::json settings);
  [[nodiscard]] Task<nlohmann::json> registerPushToken(std::string platform, std::string token);
  [[nodiscard]] Task<std::vector<ApiLegalDocument>> legalDocuments();
  [[nodiscard]] Task<std::vector<ApiAccountSession>> accountSessions();
  [[nodiscard]] Task<nlohmann::json> revokeSession(std::string sessionId);
  // How many other sessions were ended.
  [[nodiscard]] Task<std::int64_t> revokeOtherSessions();
  [[nodiscard]] Task<nlohmann::json> changePassword(std::string currentPassword, std::string newPassword);
  // The code for the current address has no default: a caller without one passes `std::nullopt`
  // explicitly.
  [[nodiscard]] Task<nlohmann::json> requestEmailChange(std::string newEmail, IdentityProof proof,
                                                        std::optional<std::string> currentEmailCode);
  [[nodiscard]] Task<ApiAccount> confirmEmailChange(std::string code);
  [[nodiscard]] Task<nlohmann::json> resendEmailVerification();
  // The result carries the setup data, while `enableTwoFactor` takes a code and is a separate
  // call.
  [[nodiscard]] Task<TwoFactorSetup> setupTwoFactor();
  [[nodiscard]] Task<nlohmann::json> enableTwoFactor(std::string code);
  [[nodiscard]] Task<nlohmann::json> disableTwoFactor(std::string code);
  [[nodiscard]] Task<nlohmann::json> sendEmailTwoFactorCode();
  [[nodiscard]] Task<nlohmann::json> enableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<nlohmann::json> disableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<std::vector<ApiPasskey>> passkeys();
  [[nodiscard]] Task<nlohmann::json> deletePasskey(std::string passkeyId);

 private:
  ApiCore& core_;
  // Shared with other area clients; its kept pictures are open to this class as a friend.
  BytesClient& bytes_;
};

}  // namespace zelvo::api
