/*
 * Turns the raw answers about signed-in devices and sign-in approvals into display texts, a status
 * and a session. The texts of a device entry rest on its label: when the prefix names the app, the
 * parenthesised part is split and supplies the Android version and the model; otherwise the plain
 * fields fill in. Results are worked out anew on each call and nothing is stored.
 */
#include "core/api/dto/device_login_views.h"

#include <array>
#include <utility>

#include "core/util/ascii_text.h"
#include "core/util/trim.h"

namespace zelvo::api {
namespace {

// A suspension rides on the session itself or on the answer around it.
bool carriesSuspension(const Json& object) {
  const Json* deletion = member(object, "deletion");
  return isJsonTrue(member(object, "support_only")) || (deletion && deletion->is_object());
}

}  // namespace

std::string ApiAccountSession::device() const {
  if (std::string named = readText("device"); !named.empty()) return named;
  if (std::string label = deviceLabel(); !label.empty()) return label;
  return "Unknown device";
}

std::optional<std::string> ApiAccountSession::_uaPrefix() const {
  const std::string label = deviceLabel();
  for (std::string_view product : {"Zelvo Cloud", "CloudPhone"}) {
    // The slash is part of the match, so a label such as "CloudPhoneX/1" is not taken for the app.
    std::string prefix = std::string(product) + "/";
    if (label.starts_with(prefix)) return prefix;
  }
  return std::nullopt;
}

// "CloudPhone/3 (Android 14; Pixel 8; )" gives "Android 14" and "Pixel 8". The first opening and
// the last closing parenthesis bound the text, so a model with parentheses of its own stays whole.
std::vector<std::string> ApiAccountSession::_uaParts() const {
  std::vector<std::string> parts;
  if (!isCloudPhoneApp()) return parts;
  const std::string label = deviceLabel();
  const std::size_t open = label.find('(');
  const std::size_t close = label.rfind(')');
  if (open == std::string::npos || close == std::string::npos || open >= close) return parts;
  std::string_view inside = std::string_view(label).substr(open + 1, close - open - 1);
  while (true) {
    const std::size_t cut = inside.find(';');
    const std::string_view piece = trimWhitespace(inside.substr(0, cut));
    if (!piece.empty()) parts.emplace_back(piece);
    // This exit must come before the next step: npos + 1 wraps to 0, which would remove nothing
    // and repeat the last piece for ever.
    if (cut == std::string_view::npos) break;
    inside.remove_prefix(cut + 1);
  }
  return parts;
}

std::string ApiAccountSession::model() const {
  const std::vector<std::string> parts = _uaParts();
  // Empty parts are already dropped, so index 1 is the second part with content; one starting with
  // "SDK " is not a model.
  if (parts.size() >= 2 && !parts[1].starts_with("SDK ")) return parts[1];
  return {};
}

std::string ApiAccountSession::osVersion() const {
  const std::vector<std::string> parts = _uaParts();
  return parts.empty() ? os() : parts.front();
}

std::string ApiAccountSession::detail() const {
  if (isCloudPhoneApp()) {
    const std::string version = osVersion();
    return version.empty() ? "Zelvo Cloud app" : "Zelvo Cloud app · " + version;
  }
  const std::string program = client();
  const std::string system = os();
  if (!program.empty() && !system.empty()) return program + " · " + system;
  return program.empty() ? system : program;
}

std::string ApiAccountSession::title() const {
  std::string phoneModel = model();
  return phoneModel.empty() ? device() : phoneModel;
}

std::chrono::seconds ApiDeviceLoginStart::pollInterval() const {
  const std::int64_t seconds = readInt("poll_interval_seconds", 2);
  // Zero, a negative number and 0.5, which truncates to 0, all give 1 second.
  return std::chrono::seconds(seconds <= 0 ? 1 : seconds);
}

DeviceLoginStatus ApiDeviceLoginPoll::status() const {
  const Json* value = find("status");
  if (value && value->is_string()) {
    if (*value == "approved") return DeviceLoginStatus::approved;
    if (*value == "denied") return DeviceLoginStatus::denied;
  }
  // An unknown word, a value that is not text or a missing status leaves the request pending.
  return DeviceLoginStatus::pending;
}

std::optional<AuthSession> ApiDeviceLoginPoll::session() const {
  const Json* session = find("session");
  if (!session || !session->is_object()) return std::nullopt;
  const Json* access = member(*session, "access_token");
  const Json* refresh = member(*session, "refresh_token");
  if (!access || !access->is_string() || !refresh || !refresh->is_string()) return std::nullopt;
  try {
    // A suspension on the session itself wins; the one around it is merged in only when the
    // session carries none.
    if (carriesSuspension(*session) || !carriesSuspension(json())) return AuthSession::fromJson(*session);
    // The viewed JSON is shared and const, so the merge works on a copy.
    Json copy = *session;
    for (const char* key : {"support_only", "support_email", "suspended_message", "suspended_code", "deletion"}) {
      const Json* value = member(json(), key);
      // Nulls are skipped so that they don't overwrite what the session holds.
      if (value && !value->is_null()) copy[key] = *value;
    }
    return AuthSession::fromJson(copy);
  } catch (const JsonTypeError&) {
    return std::nullopt;  // an "account" of the wrong kind: a malformed session, not a failure of the poll
  }
}

std::string ApiDeviceLoginRequest::platformLabel() const {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kLabels{{
      {"windows", "Windows"}, {"macos", "macOS"}, {"linux", "Linux"}, {"android", "Android"}, {"ios", "iOS"}}};
  const std::string platform = clientPlatform();
  const std::string lower = asciiLower(platform);
  for (const auto& [word, label] : kLabels) {
    if (lower == word) return std::string(label);
  }
  return platform;
}

}  // namespace zelvo::api
