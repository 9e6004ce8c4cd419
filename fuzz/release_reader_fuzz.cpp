// The updater's reading of a release answer: the decoded answer, the release for each processor, the version
// comparisons, the download file a version names and whether the address may be installed from.

#include "core/api/api_core.h"
#include "core/desktop/appimage_updater.h"
#include "core/models/app_release.h"
#include "core/util/debug_log.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zelvo::ScopedConnection quiet = zelvo::addDebugLogSink([](const std::string&) {});
  static const zelvo::AppImageUpdater updater({.appImage = "/opt/apps/ZelvoCloud.AppImage",
                                               .webDomain = "zelvo.cloud",
                                               .arch = "x64",
                                               .ownVersion = "1.13.39"});
  std::optional<nlohmann::json> answer = zelvo::api::ApiCore::decodeBody(zelvo::fuzz::textOf(data, size));
  if (!answer) return 0;
  const auto release = zelvo::api::ApiAppRelease::fromAnswer(zelvo::api::shareJson(std::move(*answer)));
  for (const std::string arch : {"x64", "arm64"}) {
    std::optional<zelvo::models::AppRelease> read;
    try {
      read = zelvo::models::AppRelease::forArch(release, arch);
    } catch (const zelvo::api::JsonTypeError&) {
      continue;  // the one failure a view may give: a field of the wrong kind
    }
    const zelvo::models::AppRelease& mine = *read;
    (void)mine.blocks();
    (void)mine.isNewerThan();
    (void)mine.verifiable();
    (void)updater.downloadTarget(mine.latest);
    (void)updater.downloadTarget(mine.minimum);
    if (mine.url) (void)updater.canInstall(*mine.url);
  }
  return 0;
}
