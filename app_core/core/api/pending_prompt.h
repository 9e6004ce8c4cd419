#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/method_channel.h"

namespace zelvo::api {

// A code prompt a screen was showing (a second factor at sign-in, an e-mail code, a new authenticator), so that a
// restart within five minutes can bring it back. Kinds: "login_2fa", "verify_email", "email_change",
// "email_2fa_on", "email_2fa_off", "totp_setup".
struct PendingPrompt {
  std::string kind;
  Instant issuedAt;
  std::optional<std::string> challenge;
  std::vector<std::string> methods;
  std::optional<std::string> email;
  std::optional<std::string> totpSecret;
  std::optional<std::string> totpUrl;

  bool operator==(const PendingPrompt&) const = default;

  static constexpr std::chrono::seconds kLifetime{300};
  bool fresh(const Clock& clock = appClock()) const { return clock.now() - issuedAt < kLifetime; }

  // "issued_at" is local time without a zone, with milliseconds (and microseconds when not zero).
  nlohmann::ordered_json toJson() const;
  // None without "kind" or a readable "issued_at"; a value of the wrong JSON kind throws nlohmann's type_error.
  static std::optional<PendingPrompt> fromJson(const nlohmann::json& map);
};

// Keeps at most one pending prompt under "pending_prompt" of the platform's secure store ("cloudphone/secure_store").
// Never fails its callers. Nothing serves that channel on this desktop: every call then ends at once and nothing is
// stored.
class PendingPromptStore {
 public:
  static constexpr const char* kChannel = "cloudphone/secure_store";
  static constexpr const char* kKey = "pending_prompt";

  explicit PendingPromptStore(MethodChannels& channels = methodChannels(), Clock& clock = appClock());

  // The stored prompt while it is fresh; a stale or incomplete one is deleted. Anything that goes wrong gives none
  // and leaves the stored value alone.
  Task<std::optional<PendingPrompt>> read();
  Task<void> write(PendingPrompt prompt);
  Task<void> clear();

 private:
  Task<nlohmann::json> call(std::string method, nlohmann::json arguments);

  MethodChannels& channels_;
  Clock& clock_;
};

}  // namespace zelvo::api
