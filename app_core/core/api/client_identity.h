#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/api/local_store.h"
#include "core/app_info.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Who a client is: its version, a device id that survives restarts (kept under "device_id" of its local store),
// the machine's host name and system release, and the user agent every request carries. The service client holds
// one, set by `load`; main thread only.
class ClientIdentity {
 public:
  static constexpr std::string_view appVersion = kAppVersion;  // "1.13.39"

  const std::string& deviceId() const { return deviceId_; }            // empty until load, or when that failed
  const std::string& hostName() const { return hostName_; }            // empty until load
  const std::string& systemRelease() const { return systemRelease_; }  // empty until load, or when none named

  // Reads the host name and release, then the device id (a new one is made and stored when the stored one is
  // missing or invalid). Never fails.
  Task<void> load(LocalStore store);

  // "Zelvo Cloud/1.13.39 (Linux 6.8.0; workstation)"; "(Linux)" before load.
  std::string userAgent() const { return userAgentOf(systemRelease_, hostName_); }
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

 private:
  std::string deviceId_;
  std::string hostName_;
  std::string systemRelease_;
};

}  // namespace zelvo::api
