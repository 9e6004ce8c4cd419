/*
 * Converts the service's release answer and compares its versions with the running build. A
 * mismatched processor yields an empty release, which the version tests then treat as nothing to
 * do.
 */
#include "core/models/app_release.h"

#include "core/desktop/app_version.h"
#include "core/desktop/desktop_updater.h"
#include "core/util/debug_log.h"

namespace zelvo::models {

AppRelease AppRelease::from(const api::ApiAppRelease& release) {
  return {release.minimum(), release.latest(), release.url(), release.message(), release.sha256(), release.size()};
}

AppRelease AppRelease::forArch(const api::ApiAppRelease& answer, const std::string& arch) {
  const std::optional<std::string> stated = answer.arch();
  if (normalizeArch(stated) == arch) return from(answer);
  debugLog("update", "the release is for " + (stated ? *stated : std::string("x64")) + ", not " + arch + ": ignored");
  return {};
}

// A size of zero or an empty hash counts as absent.
bool AppRelease::verifiable() const { return sha256 && !sha256->empty() && size && *size > 0; }

// The empty test runs first, so a missing minimum is never compared as a version.
bool AppRelease::blocks() const { return !minimum.empty() && AppVersion::isBelow(minimum); }

bool AppRelease::isNewerThan() const { return !latest.empty() && AppVersion::isBelow(latest); }

}  // namespace zelvo::models
