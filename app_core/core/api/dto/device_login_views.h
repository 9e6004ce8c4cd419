#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/api_account.h"
#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One signed-in device of the account.
class ApiAccountSession : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  bool current() const { return readFlag("current"); }
  std::optional<Instant> lastSeenAt() const { return readInstant("last_seen_at"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  std::string ip() const { return readText("ip"); }
  std::optional<std::int64_t> signIns() const { return readNumberOrNone("sign_ins"); }
  std::string deviceLabel() const { return readText("device_label"); }
  std::string os() const { return readText("os"); }
  std::string client() const { return readText("client"); }

  std::string device() const;        // "device", else the device label, else "Unknown device"
  bool isCloudPhoneApp() const { return _uaPrefix().has_value(); }
  std::string model() const;         // the phone model in the app's user agent, else empty
  std::string osVersion() const;     // the Android version in the app's user agent, else `os`
  std::string detail() const;        // the entry's second line
  std::string title() const;         // the model, else `device`

  // "Zelvo Cloud/" or "CloudPhone/" when the device label starts with it.
  std::optional<std::string> _uaPrefix() const;
  // The parenthesised parts of the app's user agent, trimmed, empty ones dropped.
  std::vector<std::string> _uaParts() const;
};

// The answer of asking to sign this computer in by approval from the phone app.
class ApiDeviceLoginStart : public JsonView {
 public:
  using JsonView::JsonView;

  std::string requestId() const { return readText("request_id"); }
  std::string deviceSecret() const { return readText("device_secret"); }
  std::string userCode() const { return readText("user_code"); }
  std::string verificationUrl() const { return readText("verification_url"); }
  // Whole seconds, 2 when absent or not a number, at least 1.
  std::chrono::seconds pollInterval() const;
};

enum class DeviceLoginStatus { pending, approved, denied };

// One poll of an approval request.
class ApiDeviceLoginPoll : public JsonView {
 public:
  using JsonView::JsonView;

  DeviceLoginStatus status() const;
  // The session when the request was approved; none for a missing or malformed one, never a failure of its own.
  std::optional<AuthSession> session() const;
};

// A sign-in request as the approving device sees it.
class ApiDeviceLoginRequest : public JsonView {
 public:
  using JsonView::JsonView;

  std::string userCode() const { return readText("user_code"); }
  std::string status() const { return readText("status", "pending"); }
  bool isPending() const { return status() == "pending"; }
  std::optional<Instant> requestedAt() const { return readInstant("requested_at"); }
  std::string ip() const { return readText("ip"); }
  std::string location() const { return readText("location"); }
  std::string clientName() const { return _client().readText("name"); }
  std::string clientVersion() const { return _client().readText("version"); }
  std::string clientPlatform() const { return _client().readText("platform"); }
  // "Windows", "macOS", "Linux", "Android", "iOS" whatever the case sent; other words as sent.
  std::string platformLabel() const;

 private:
  JsonReader _client() const { return JsonReader(readObjectOrEmpty("client")); }
};

}  // namespace zelvo::api
