#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/api/dto/json_view.h"
#include "core/util/time.h"

namespace zelvo::api {

class ApiException;

// An account scheduled for deletion; both dates may be unknown.
struct ApiDeletionPending {
  std::optional<Instant> requestedAt;
  std::optional<Instant> purgeAt;

  // None unless the value is an object with at least one readable instant.
  static std::optional<ApiDeletionPending> fromJson(const Json* value);
  // "requested_at" and "purge_at", each only when set, in UTC.
  nlohmann::ordered_json toJson() const;

  bool operator==(const ApiDeletionPending&) const = default;
};

// Why the account can reach nothing but support. Message and support address are never empty.
struct ApiSuspension {
  std::string message;
  std::string supportEmail;
  std::optional<std::string> code;
  std::optional<ApiDeletionPending> deletion;

  // The one builder: each argument is any JSON value or none (null pointer).
  static ApiSuspension read(const Json* supportEmail, const Json* code = nullptr,
                            std::optional<ApiDeletionPending> deletion = std::nullopt, const Json* message = nullptr);
  // From an answer or an account object: a deletion notice first, else "support_only" true; otherwise none.
  static std::optional<ApiSuspension> fromJson(const Json& object);
  // From an "account_suspended" or "account_deletion_scheduled" error.
  static ApiSuspension fromError(const ApiException& exception);
  // From the form written by toJson; none when the value is not an object.
  static std::optional<ApiSuspension> fromStored(const Json& value);
  // {"message", "support_email", "code" when set, "deletion" when set}.
  nlohmann::ordered_json toJson() const;

  bool operator==(const ApiSuspension&) const = default;
};

// The signed-in account.
class ApiAccount : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  std::string email() const { return readText("email"); }
  std::string name() const { return readText("name"); }
  std::optional<std::int64_t> number() const { return readNumberOrNone("number"); }
  bool emailVerified() const { return readFlag("email_verified"); }
  bool twofactorEnabled() const { return readFlag("twofactor_enabled"); }
  bool twofactorEmailEnabled() const { return readFlag("twofactor_email_enabled"); }
  bool hasPassword() const { return readFlag("has_password", true); }
  bool dateOfBirthRequired() const { return readFlag("date_of_birth_required"); }
  std::optional<std::string> ageBand() const { return readTextOrNone("age_band"); }
  std::optional<std::string> avatarEtag() const;
  std::int64_t passkeyCount() const { return readInt("passkey_count"); }
  std::optional<ApiSuspension> suspension() const { return ApiSuspension::fromJson(json()); }
};

// The tokens and account of a sign-in.
struct AuthSession {
  ApiAccount account;
  std::string accessToken;
  std::string refreshToken;
  std::optional<ApiSuspension> suspension;

  // The two tokens are required texts; "account" must be an object when present. JsonTypeError otherwise.
  static AuthSession fromJson(const Json& object);
};

}  // namespace zelvo::api
