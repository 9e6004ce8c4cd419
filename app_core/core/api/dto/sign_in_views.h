#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// A password or Google sign-in that went through: the client took the session.
struct LoginSignedIn {};

// A sign-in that still needs a second factor.
struct LoginRequiresTwoFactor {
  std::string challenge;             // sent back with the code
  std::vector<std::string> methods;  // "totp" and/or "email"

  // From an answer whose "requires_2fa" is true: "challenge" (text, default empty) and "methods" (texts) when not
  // empty, else the one method "totp".
  static LoginRequiresTwoFactor fromAnswer(const Json& answer);

  bool hasEmail() const;
  bool hasTotp() const;
  // The sentence above the code field.
  std::string prompt() const;
};

using LoginResult = std::variant<LoginSignedIn, LoginRequiresTwoFactor>;

// The answer of starting authenticator set-up.
class TwoFactorSetup : public JsonView {
 public:
  using JsonView::JsonView;
  std::string otpauthUrl() const { return readText("otpauth_url"); }
  std::string secret() const { return readText("secret"); }
};

// One passkey of the account.
class ApiPasskey : public JsonView {
 public:
  using JsonView::JsonView;
  std::string id() const { return readText("id"); }
  std::string label() const { return readText({"label", "name"}); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  std::optional<Instant> lastUsedAt() const { return readInstant("last_used_at"); }
};

// The answer of scheduling the account's deletion.
class ApiAccountDeletion : public JsonView {
 public:
  using JsonView::JsonView;
  std::optional<Instant> purgeAt() const { return readInstant("purge_at"); }
  std::int64_t devicesDeleting() const { return readInt("devices_deleting"); }
};

}  // namespace zelvo::api
