/*
 * Holds the updater for builds that cannot replace themselves, and the helpers that name a
 * processor. Queries answer "nothing" quietly, while requests to download, keep or install fail
 * with an error. The text from runtimeVersion can be fed to archFromVersion, which gives the short
 * name that normalizeArch also produces.
 */
#include "core/desktop/desktop_updater.h"

#include <regex>
#include <stdexcept>

#include "core/util/ascii_text.h"
#include "core/util/trim.h"

namespace zelvo {

bool NoDesktopUpdater::canInstall(const std::string& /*address*/) const { return false; }

Task<std::filesystem::path> NoDesktopUpdater::download(std::string /*address*/,
                                                       std::function<void(double)> /*onProgress*/,
                                                       std::string /*sha256*/, std::int64_t /*size*/,
                                                       std::string /*version*/) {
  throw std::runtime_error("this build does not update itself");
  // Never reached, but a co_return makes this function a coroutine, so the error arises inside the
  // Task's body and not in a plain call.
  co_return std::filesystem::path();
}

Task<void> NoDesktopUpdater::keepForLaunch(std::filesystem::path /*file*/, std::string /*sha256*/,
                                           std::int64_t /*size*/, std::string /*version*/) {
  throw std::runtime_error("this build does not update itself");
  co_return;
}

Task<std::optional<std::string>> NoDesktopUpdater::pendingVersion() { co_return std::nullopt; }

Task<std::optional<PendingUpdate>> NoDesktopUpdater::takePending() { co_return std::nullopt; }

Task<void> NoDesktopUpdater::run(PendingUpdate /*update*/) {
  throw std::runtime_error("this build does not update itself");
  co_return;
}

std::string normalizeArch(std::optional<std::string_view> arch) {
  // A missing name becomes empty text, so it takes the same path as a blank one. " AMD64 " becomes
  // "amd64" and then "x64".
  const std::string name = asciiLower(trimWhitespace(arch.value_or("")));
  if (name.empty() || name == "x64" || name == "x86_64" || name == "amd64") return "x64";
  if (name == "arm64" || name == "aarch64") return "arm64";
  return name;
}

std::string archFromVersion(std::string_view runtimeVersion) {
  // Built once, at the first call. The word boundary makes "linux_arm64" match but not
  // "linux_arm64e"; the match is case-sensitive.
  static const std::regex arm(R"(_(arm64|aarch64)\b)");
  return std::regex_search(runtimeVersion.begin(), runtimeVersion.end(), arm) ? "arm64" : "x64";
}

std::string_view runtimeVersion() {
#if defined(__aarch64__)
  return "linux_arm64";
#else
  return "linux_x64";
#endif
}

}  // namespace zelvo
