/*
 * Builds the client's own identity and turns user agents into short labels. `load` fills the three
 * fields; the host name and release, which make up the user agent, are set before the store is
 * awaited, so a store failure costs only the device id. The static functions work on their
 * arguments alone and can be called without a load.
 */
#include "core/api/client_identity.h"

#include <glib.h>
#include <sys/utsname.h>

#include <array>
#include <cstdint>
#include <exception>

#include "core/api/local_store.h"
#include "core/util/ascii_text.h"
#include "core/util/async/cancellation.h"
#include "core/util/debug_log.h"
#include "core/util/secure_random.h"
#include "core/util/trim.h"

namespace zelvo::api {
namespace {

constexpr std::string_view kDeviceIdKey = "device_id";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The order decides: Android user agents also say "Linux" and iPhone ones say "like Mac OS X", so
// the narrower names are tried first. Empty when none fits.
std::string systemOf(std::string_view userAgent) {
  const std::string lower = asciiLower(userAgent);
  if (contains(lower, "android")) return "Android";
  if (contains(lower, "iphone") || contains(lower, "ipad")) return "iOS";
  if (contains(lower, "windows")) return "Windows";
  if (contains(lower, "mac os") || contains(lower, "macintosh")) return "macOS";
  if (contains(lower, "linux")) return "Linux";
  return {};
}

std::string desktopVersionText() {
  struct utsname names{};
  if (::uname(&names) != 0) return {};
  return names.release;
}

Task<std::string> loadDeviceId(LocalStore store) {
  std::string stored = (co_await store.read(std::string(kDeviceIdKey))).value_or("");
  if (auto valid = ClientIdentity::validDeviceId(stored)) co_return *valid;
  std::string fresh = ClientIdentity::newDeviceId();
  // The new id is returned only after the write finished. When the write throws, `load` ends with
  // an empty id instead of one that was not stored.
  co_await store.write(std::string(kDeviceIdKey), fresh);
  co_return fresh;
}

}  // namespace

Task<void> ClientIdentity::load(LocalStore store) {
  hostName_ = std::string(trimWhitespace(g_get_host_name()));
  systemRelease_ = _releaseFrom(desktopVersionText());
  try {
    deviceId_ = co_await loadDeviceId(std::move(store));
  } catch (const std::exception& error) {
    // Drops an id left by an earlier load, so after a failure the field is empty and not stale.
    deviceId_.clear();
    debugLog("identity", std::string("no device id: ") + error.what());
  }
}

std::string ClientIdentity::userAgentOf(std::string_view release, std::string_view host) {
  std::string parts = "Linux";
  if (!release.empty()) parts += " " + std::string(release);
  if (!host.empty()) parts += "; " + std::string(host);
  return std::string(kAppName) + "/" + std::string(appVersion) + " (" + parts + ")";
}

// Edge and Opera also carry "Chrome/", and Chrome carries "Safari/", so the broader marks come
// last. Case matters here, unlike in `systemOf`.
std::string ClientIdentity::browserName(std::string_view userAgent) {
  if (contains(userAgent, "Edg/")) return "Edge";
  if (contains(userAgent, "OPR/")) return "Opera";
  if (contains(userAgent, "SamsungBrowser/")) return "Samsung Internet";
  if (contains(userAgent, "Firefox/") || contains(userAgent, "FxiOS/")) return "Firefox";
  if (contains(userAgent, "Chrome/") || contains(userAgent, "CriOS/")) return "Chrome";
  if (contains(userAgent, "Safari/")) return "Safari";
  return {};
}

std::string ClientIdentity::describe(std::string_view userAgent) {
  const std::string_view text = trimWhitespace(userAgent);
  if (text.empty()) return {};
  const std::string system = systemOf(text);
  // The app's own agents are known by their prefix, before any browser mark is looked for:
  // "CloudPhone/2 (Linux)" gives the app name and "Linux".
  const bool ownApp = text.starts_with("Zelvo Cloud/") || text.starts_with("CloudPhone/") ||
                      text.starts_with("ZelvoCloud/");
  const std::string app = ownApp ? std::string(kAppName) : browserName(text);
  if (!app.empty() && !system.empty()) return app + " on " + system;
  if (!app.empty()) return app;
  if (!system.empty()) return system;
  return std::string(text);
}

std::optional<std::string> ClientIdentity::validDeviceId(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  // Counted after trimming, so surrounding blanks neither help a short id nor spoil a long one.
  if (trimmed.size() < 8 || trimmed.size() > 128) return std::nullopt;
  for (char c : trimmed) {
    if (!g_ascii_isalnum(c) && c != '.' && c != '_' && c != ':' && c != '-') return std::nullopt;
  }
  return std::string(trimmed);
}

std::string ClientIdentity::newDeviceId() {
  std::array<std::uint8_t, 16> bytes{};
  fillSecureRandom(bytes.data(), bytes.size());
  // Version 4 goes into the high half of byte 6 and the variant bits 10 into the top of byte 8:
  // 0xAB becomes 0x4B there, and 0xFF becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters in
    // all, which `validDeviceId` accepts.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0F];
  }
  return id;
}

// Takes the first run of digits and the dotted groups right after it: "v5.15.x" gives "5.15",
// because the second dot has no digit behind it. Text without a digit gives an empty release.
std::string ClientIdentity::_releaseFrom(std::string_view versionText) {
  std::size_t start = 0;
  while (start < versionText.size() && !g_ascii_isdigit(versionText[start])) ++start;
  if (start == versionText.size()) return {};
  std::size_t end = start;
  while (end < versionText.size() && g_ascii_isdigit(versionText[end])) ++end;
  // Groups of a dot and at least one digit.
  while (end + 1 < versionText.size() && versionText[end] == '.' && g_ascii_isdigit(versionText[end + 1])) {
    end += 1;
    while (end < versionText.size() && g_ascii_isdigit(versionText[end])) ++end;
  }
  return std::string(versionText.substr(start, end - start));
}

}  // namespace zelvo::api
