#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/api/local_store.h"
#include "core/app_info.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Who this client is: its version, a device id that survives restarts (kept under "device_id" of LocalStore), the
// machine's host name and system release, and the user agent every request carries. Set once by `load`; main
// thread only.
class ClientIdentity {
 public:
  ClientIdentity() = delete;

  static constexpr std::string_view appVersion = kAppVersion;  // "1.13.39"

  static const std::string& deviceId();       // empty until load, or when loading it failed
  static const std::string& hostName();       // empty until load
  static const std::string& systemRelease();  // empty until load, or when the system names none

  // Reads the host name and release, then the device id (a new one is made and stored when the stored one is
  // missing or invalid). Never fails.
  static Task<void> load(LocalStore store);

  // "Zelvo Cloud/1.13.39 (Linux 6.8.0; workstation)"; "(Linux)" before load.
  static std::string userAgent();
  static std::string userAgentOf(std::string_view release, std::string_view host);

  // "Chrome on Windows", "Zelvo Cloud on Linux", …; the trimmed text when nothing is recognised.
  static std::string describe(std::string_view userAgent);
  static std::string browserName(std::string_view userAgent);

  // The trimmed text when it matches ^[A-Za-z0-9._:-]{8,128}$, else none.
  static std::optional<std::string> validDeviceId(std::string_view text);
  // A random version-4 UUID in lower case from the kernel's secure source; throws when that source fails.
  static std::string newDeviceId();

  // The release number in an operating system version text: "6.8.0-45-generic" gives "6.8.0".
  static std::string _releaseFrom(std::string_view versionText);
  // Back to the state before load (tests).
  static void _reset();
};

}  // namespace zelvo::api
