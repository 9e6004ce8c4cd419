#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/local_store.h"
#include "core/desktop/desktop_updater.h"

namespace zelvo {

// The updater of a build that runs from an AppImage: downloads a release next to the running file, checks it, keeps
// a record of it under the local key "pending_update", and installs it by renaming it over the running file and
// starting it once this process has gone.
class AppImageUpdater final : public DesktopUpdater {
 public:
  struct Options {
    std::filesystem::path appImage;  // the running AppImage
    std::string webDomain;           // download addresses must be on it or a subdomain; the site's when empty
    std::string arch;                // "x64" or "arm64"; this build's when empty
    std::string ownVersion;          // this build's when empty
    pid_t pid = 0;                   // the process the restarter waits for; this one when 0
    std::optional<api::LocalStore> localStore;  // keeps the downloaded update's record; the host's when none
    // Ends the process once the restarter runs; exit status 0 when none.
    std::function<void()> quit;
  };

  explicit AppImageUpdater(Options options);

  // The running AppImage from the environment ("APPIMAGE", trimmed); none when unset or blank.
  static std::optional<std::filesystem::path> runningAppImage();
  // This process's updater: an AppImageUpdater when it runs from an AppImage, else a NoDesktopUpdater.
  static std::shared_ptr<DesktopUpdater> forThisProcess();

  bool canInstall(const std::string& address) const override;
  Task<std::filesystem::path> download(std::string address, std::function<void(double)> onProgress,
                                       std::string sha256, std::int64_t size, std::string version) override;
  // The same with the size unpublished (none): it is not checked, and progress follows the answer's length.
  [[nodiscard]] Task<std::filesystem::path> download(std::string address, std::function<void(double)> onProgress,
                                                     std::string sha256, std::optional<std::int64_t> size,
                                                     std::string version);
  Task<void> keepForLaunch(std::filesystem::path file, std::string sha256, std::int64_t size,
                           std::string version) override;
  Task<std::optional<std::string>> pendingVersion() override;
  Task<std::optional<PendingUpdate>> takePending() override;
  Task<void> run(PendingUpdate update) override;

  // Where the download of `version` goes: a hidden file beside the AppImage. None when the version is longer than 64
  // characters or not digits and dots (with an optional "-" or "+" suffix of letters, digits and dots), so no name
  // can leave the folder.
  std::optional<std::filesystem::path> downloadTarget(std::string_view version) const;

  // Checks a file against a published size and SHA-256; throws with the reason.
  [[nodiscard]] static Task<void> verify(std::filesystem::path file, std::optional<std::int64_t> size,
                                         std::string sha256);
  // Checks that a file is a type 2 AppImage for the processor `arch`; throws with the reason.
  static void checkArch(const std::filesystem::path& file, std::string_view arch);

  // The restarter's arguments: a fixed script that waits for `pid` to end, then starts `appImage`.
  static std::vector<std::string> restarterArguments(pid_t pid, const std::filesystem::path& appImage);
  // `environment` ("NAME=value" entries) without the AppImage runtime's own variables.
  static std::vector<std::string> restarterEnvironment(const std::vector<std::string>& environment);

 private:
  void startWhenGone() const;

  Options options_;
  api::LocalStore store_;
};

}  // namespace zelvo
