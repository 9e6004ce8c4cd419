#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/desktop/desktop_updater.h"
#include "core/util/async/completer.h"

namespace zelvo::test {

// Installs nothing: it reports the progress it was told to, records what it was asked and keeps what it is given.
class FakeUpdater final : public DesktopUpdater {
 public:
  bool canInstall(const std::string& /*address*/) const override { return installable; }
  Task<std::filesystem::path> download(std::string address, std::function<void(double)> onProgress,
                                       std::string sha256, std::int64_t size, std::string version) override {
    downloads.push_back(address + " " + sha256 + " " + std::to_string(size) + " " + version);
    for (double fraction : progress) onProgress(fraction);
    if (hold) {
      Future<void> held = hold->future();
      co_await held;
    }
    if (failure) throw std::runtime_error(*failure);
    co_return std::filesystem::path("/tmp/update-" + version);
  }
  Task<void> keepForLaunch(std::filesystem::path file, std::string /*sha256*/, std::int64_t /*size*/,
                           std::string version) override {
    kept = PendingUpdate{std::move(file), std::move(version)};
    co_return;
  }
  Task<std::optional<std::string>> pendingVersion() override {
    co_return kept ? std::optional<std::string>(kept->version) : std::nullopt;
  }
  Task<std::optional<PendingUpdate>> takePending() override { co_return std::exchange(kept, std::nullopt); }
  Task<void> run(PendingUpdate update) override {
    ran.push_back(update.version);
    if (runFailure) throw std::runtime_error(*runFailure);
    co_return;
  }

  bool installable = true;
  std::vector<double> progress;
  std::optional<std::string> failure;
  // Set: the download waits for it after its progress, so a test can look at a download under way.
  std::shared_ptr<Completer<void>> hold;
  std::optional<std::string> runFailure;
  std::vector<std::string> downloads;
  std::optional<PendingUpdate> kept;
  std::vector<std::string> ran;
};

}  // namespace zelvo::test
