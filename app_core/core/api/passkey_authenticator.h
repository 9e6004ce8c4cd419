#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/util/async/task.h"

namespace zelvo::api {

// The system has no passkey support.
class PasskeyUnavailable : public std::runtime_error {
 public:
  PasskeyUnavailable() : std::runtime_error("PasskeyUnavailable: no platform WebAuthn provider is wired") {}
};

// An assertion that an authenticator attempted and could not give.
class PasskeyFailed : public std::runtime_error {
 public:
  PasskeyFailed(std::string code, std::string message)
      : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)) {}
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  // No passkey of the account is on this device.
  bool noCredential() const { return code_ == "no_credential"; }

 private:
  std::string code_;
  std::string message_;
};

// Turns the service's passkey request options into an assertion.
class PasskeyAuthenticator {
 public:
  virtual ~PasskeyAuthenticator() = default;
  // Fails with PasskeyUnavailable or PasskeyFailed.
  [[nodiscard]] virtual Task<nlohmann::json> getAssertion(nlohmann::json requestOptions) const = 0;
};

// The desktop has no platform passkey provider: every assertion is refused.
class UnavailablePasskeyAuthenticator final : public PasskeyAuthenticator {
 public:
  static const UnavailablePasskeyAuthenticator& instance();
  Task<nlohmann::json> getAssertion(nlohmann::json requestOptions) const override;
};

// Under test only: a mock credential for the signed-in account, whatever the options.
class DevPasskeyAuthenticator final : public PasskeyAuthenticator {
 public:
  explicit DevPasskeyAuthenticator(std::string email) : email_(std::move(email)) {}
  Task<nlohmann::json> getAssertion(nlohmann::json requestOptions) const override;

 private:
  std::string email_;
};

}  // namespace zelvo::api
