#include "core/models/app_release.h"

#include "core/desktop/app_version.h"

namespace zelvo::models {

AppRelease AppRelease::from(const api::ApiAppRelease& release) {
  return {release.minimum(), release.latest(), release.url(), release.message(), release.sha256(), release.size()};
}

bool AppRelease::blocks() const { return !minimum.empty() && AppVersion::isBelow(minimum); }

bool AppRelease::isNewerThan() const { return !latest.empty() && AppVersion::isBelow(latest); }

}  // namespace zelvo::models
