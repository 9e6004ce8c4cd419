#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/async/task.h"

namespace zelvo {

// An update downloaded earlier and kept for the next start.
struct PendingUpdate {
  std::filesystem::path file;
  std::string version;
};

// Installs desktop releases in place. Every download is checked against the release's published size and SHA-256
// before it is kept, so callers never hand it a release without both.
class DesktopUpdater {
 public:
  virtual ~DesktopUpdater() = default;

  // Whether an update can be installed from `address` (empty: the built-in download address).
  virtual bool canInstall(const std::string& address) const = 0;
  // Fetches the installer, reporting progress 0..1, and checks its size, digest and processor; fails on any problem.
  [[nodiscard]] virtual Task<std::filesystem::path> download(std::string address,
                                                             std::function<void(double fraction)> onProgress,
                                                             std::string sha256, std::int64_t size,
                                                             std::string version) = 0;
  // Keeps a checked download for the next start.
  [[nodiscard]] virtual Task<void> keepForLaunch(std::filesystem::path file, std::string sha256, std::int64_t size,
                                                 std::string version) = 0;
  // The version of the kept update, if any.
  [[nodiscard]] virtual Task<std::optional<std::string>> pendingVersion() = 0;
  // Reads and removes the kept update; none unless it is still valid and newer than this build.
  [[nodiscard]] virtual Task<std::optional<PendingUpdate>> takePending() = 0;
  // Installs the update and restarts; the process ends.
  [[nodiscard]] virtual Task<void> run(PendingUpdate update) = 0;
};

// The updater of a build that cannot update itself: nothing is installable and nothing is kept.
class NoDesktopUpdater final : public DesktopUpdater {
 public:
  bool canInstall(const std::string& address) const override;
  Task<std::filesystem::path> download(std::string address, std::function<void(double)> onProgress,
                                       std::string sha256, std::int64_t size, std::string version) override;
  Task<void> keepForLaunch(std::filesystem::path file, std::string sha256, std::int64_t size,
                           std::string version) override;
  Task<std::optional<std::string>> pendingVersion() override;
  Task<std::optional<PendingUpdate>> takePending() override;
  Task<void> run(PendingUpdate update) override;
};

// A processor name as the release service writes it, normalised: trimmed and lower-cased; empty, none, "x64",
// "x86_64" and "amd64" give "x64"; "arm64" and "aarch64" give "arm64"; anything else stays as it is.
std::string normalizeArch(std::optional<std::string_view> arch);
// "arm64" when the runtime's version text names an arm64 build ("_arm64" or "_aarch64" as a word), else "x64".
std::string archFromVersion(std::string_view runtimeVersion);
// This program's runtime version text, naming its processor ("linux_x64", "linux_arm64").
std::string_view runtimeVersion();

}  // namespace zelvo
