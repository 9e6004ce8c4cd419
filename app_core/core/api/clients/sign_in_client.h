#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/api_account.h"
#include "core/api/dto/device_login_views.h"
#include "core/api/dto/sign_in_views.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Sign-in endpoints: starting a signed-in session (password, Google, second factor, another device) and telling
// the service that it ends.
class SignInClient {
 public:
  explicit SignInClient(ApiCore& core) : core_(core) {}
  SignInClient(const SignInClient&) = delete;
  SignInClient& operator=(const SignInClient&) = delete;

  // Public: no bearer, no session repair. A sign-in takes the session only once its whole answer was read.
  [[nodiscard]] Task<LoginResult> login(std::string email, std::string password);
  [[nodiscard]] Task<LoginResult> loginWithGoogle(std::string idToken, std::vector<std::string> agreements);
  [[nodiscard]] Task<AuthSession> verifyTwoFactor(std::string challenge, std::string code);
  [[nodiscard]] Task<void> sendTwoFactorCode(std::string challenge);
  // `dateOfBirth` is DateOfBirth::wire of the given date. ("register" is a reserved word.)
  [[nodiscard]] Task<AuthSession> registerAccount(std::string email, std::string password,
                                                  std::vector<std::string> agreements,
                                                  std::optional<std::string> dateOfBirth);
  [[nodiscard]] Task<void> requestPasswordReset(std::string email);
  [[nodiscard]] Task<void> verifyEmail(std::string email, std::string code);
  [[nodiscard]] Task<ApiDeviceLoginStart> startDeviceLogin(std::string deviceName);
  [[nodiscard]] Task<ApiDeviceLoginPoll> pollDeviceLogin(std::string requestId, std::string deviceSecret);
  // Approving another computer from this signed-in one.
  [[nodiscard]] Task<ApiDeviceLoginRequest> deviceLoginRequest(std::string requestId);
  [[nodiscard]] Task<void> approveDeviceLogin(std::string requestId, std::string userCode);
  [[nodiscard]] Task<void> denyDeviceLogin(std::string requestId);
  // Tells the service that this session ends (refreshing once if the access token is refused); leaves the local
  // session to the caller's signOut. A borrowed session is never logged out.
  [[nodiscard]] Task<void> logout(std::optional<std::string> pushToken = std::nullopt);

 private:
  ApiCore& core_;
};

}  // namespace zelvo::api
