#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/api/dto/notification_views.h"

namespace zelvo::models {

// The published desktop release of this platform. A release for another processor is kept as the default value:
// empty versions and nothing else, so it neither blocks nor offers anything.
struct AppRelease {
  std::string minimum;  // lowest version still allowed; empty when none
  std::string latest;   // empty when none
  std::optional<std::string> url;
  std::optional<std::string> message;
  std::optional<std::string> sha256;
  std::optional<std::int64_t> size;

  static AppRelease from(const api::ApiAppRelease& release);
  // The answer's release when it is for the processor `arch` ("x64" or "arm64"), else the empty release, logged.
  static AppRelease forArch(const api::ApiAppRelease& answer, const std::string& arch);

  // This build is below the minimum.
  bool blocks() const;
  // This build is below the latest.
  bool isNewerThan() const;
  // The published size and SHA-256 that a download is checked against; without both nothing is installed.
  bool verifiable() const;

  bool operator==(const AppRelease&) const = default;
};

// The outcome of asking the service for the latest release.
enum class UpdateCheck { current, available, unpublished, unreachable };

}  // namespace zelvo::models
