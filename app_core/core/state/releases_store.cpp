// Release checks: the published release for this processor, the update gate for a build that is too old, the quiet
// download of a newer release and the restart into it.
#include <cmath>
#include <filesystem>

#include "core/api/local_store.h"
#include "core/state/releases_store.h"

#include "core/api/api_exception.h"
#include "core/api/dto/json_view.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"

namespace zelvo {

using models::AppRelease;
using models::UpdateCheck;

namespace {

constexpr auto kReleaseEvery = std::chrono::hours(6);
constexpr std::string_view kAutoUpdateKey = "auto_update";

// The release for this computer, or none when the answer cannot be read: such an answer says no more than one that
// never came, and the last known release stays.
std::optional<AppRelease> readRelease(const api::ApiAppRelease& answer, const std::string& arch) {
  try {
    return AppRelease::forArch(answer, arch);
  } catch (const api::JsonTypeError& error) {
    debugLog("update", std::string("the release answer is unreadable: ") + error.what());
    return std::nullopt;
  }
}


}  // namespace

ReleasesStore::ReleasesStore(SessionScope& scope, api::LocalStore localStore, ReleaseService& service)
    : scope_(scope), localStore_(std::move(localStore)), service_(service) {}

void ReleasesStore::notifyListeners() {
  if (!scope_.disposed()) changes_.emit(ReleasesChanged{});
}

// Raises the gate and fills release_ with what the refusal tells, taking missing parts from the
// last known release. It does nothing if the gate is already up, and nothing in this store lowers
// it again.
void ReleasesStore::updateRequiredBy(const api::ApiException& error) {
  if (updateRequired_) return;
  updateRequired_ = true;
  const std::string url = error.updateUrl();
  const std::string minimum = error.updateMinimum();
  const std::string latest = error.updateLatest();
  if (!url.empty() || !minimum.empty()) {
    const AppRelease* current = release_ ? &*release_ : nullptr;
    AppRelease next;
    // A refusal naming only a new address keeps the known latest and minimum. Without a known
    // release they become empty.
    next.latest = !latest.empty() ? latest : current ? current->latest : std::string();
    next.url = !url.empty() ? std::optional<std::string>(url) : current ? current->url : std::nullopt;
    next.minimum = !minimum.empty() ? minimum : current ? current->minimum : std::string();
    if (!trimWhitespace(error.message()).empty()) next.message = error.message();
    // The digest and size describe one file: they stay only when the release still names it.
    if (current && next.latest == current->latest && next.url == current->url) {
      next.sha256 = current->sha256;
      next.size = current->size;
    }
    // current points into release_, so its fields must be read before this assignment.
    release_ = std::move(next);
  }
  notifyListeners();
  // A named address the updater can't install ends it here. Otherwise the release is read, which
  // can bring the size and digest that downloadUpdate needs.
  if (!url.empty() && !updater_->canInstall(url)) return;
  scope_.spawn("update", "release read", loadRelease());
}

std::string ReleasesStore::releaseArch() const { return archFromVersion(runtimeVersion()); }

bool ReleasesStore::updateAvailable() const { return release_ && release_->isNewerThan(); }

bool ReleasesStore::selfUpdating() const { return updater_->canInstall(release_ ? release_->url.value_or("") : ""); }

void ReleasesStore::startReleaseChecks() {
  scope_.spawn("update", "switches", loadUpdateFlags());
  scope_.spawn("update", "release read", loadRelease());
  armReleaseTimer();
}

// Each run arms the next timer before starting its read, so a slow or failed read does not stop
// the checks. Assigning releaseTimer_ keeps the current timer where dispose() can cancel it.
void ReleasesStore::armReleaseTimer() {
  releaseTimer_ = scope_.clock().startTimer(kReleaseEvery, [this] {
    armReleaseTimer();
    scope_.spawn("update", "release read", loadRelease());
  });
}

Task<void> ReleasesStore::loadUpdateFlags() {
  // A local copy keeps the updater alive across the waits even if the store lets go of it.
  std::shared_ptr<DesktopUpdater> updater = updater_;
  const std::optional<std::string> stored = co_await localStore_.read(std::string(kAutoUpdateKey));
  std::optional<std::string> pending = co_await updater->pendingVersion();
  // Only a stored "0" means off; a missing entry leaves automatic updates on, which is why
  // setAutoUpdate removes the key to switch on.
  autoUpdate_ = stored != "0";
  downloadedVersion_ = std::move(pending);
  notifyListeners();
}

// Reads the release without reporting failures: a service refusal or an unreadable answer leaves
// release_ as it was. A good answer is followed by the quiet download, which checkForUpdate does
// not start.
Task<void> ReleasesStore::loadRelease() {
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiAppRelease> answer;
  try {
    answer = co_await service_.appRelease(releaseArch());
  } catch (const api::ApiException&) {
    co_return;  // the last known release stays
  }
  // The store may be gone after the wait, so alive is tested before scope_ is touched.
  if (!alive || scope_.disposed()) co_return;
  std::optional<AppRelease> read = readRelease(*answer, releaseArch());
  if (!read) co_return;
  release_ = std::move(read);
  if (release_->blocks()) updateRequired_ = true;
  notifyListeners();
  scope_.spawn("update", "quiet download", fetchUpdateQuietly());
}

// The check a caller waits for: service refusals become a result, while other exceptions go on to
// the caller. Paths that end while the store is in use clear checkingUpdate_ before they leave.
Task<UpdateCheck> ReleasesStore::checkForUpdate() {
  const AliveWatch alive = scope_.watch();
  checkingUpdate_ = true;
  notifyListeners();
  std::optional<api::ApiAppRelease> answer;
  // This value also stands when an answer arrives but can't be read.
  UpdateCheck result = UpdateCheck::unreachable;
  try {
    answer = co_await service_.appRelease(releaseArch());
  } catch (const api::ApiException& error) {
    if (!alive || scope_.disposed()) co_return UpdateCheck::unreachable;
    // 404 means no release is published for this processor; other refusals count as unreachable.
    result = error.status() == 404 ? UpdateCheck::unpublished : UpdateCheck::unreachable;
    lastUpdateCheck_ = result;
    checkingUpdate_ = false;
    notifyListeners();
    co_return result;
  } catch (...) {
    if (!alive) throw;  // a check outlives its app state
    checkingUpdate_ = false;
    notifyListeners();
    throw;
  }
  if (!alive || scope_.disposed()) co_return UpdateCheck::unreachable;
  if (std::optional<AppRelease> read = readRelease(*answer, releaseArch())) {
    release_ = std::move(read);
    if (release_->blocks()) updateRequired_ = true;
    // release_ is already replaced, so updateAvailable() judges the new answer. An empty latest
    // version counts as unpublished.
    result = release_->latest.empty() ? UpdateCheck::unpublished
             : updateAvailable()      ? UpdateCheck::available
                                      : UpdateCheck::current;
  }
  lastUpdateCheck_ = result;
  checkingUpdate_ = false;
  notifyListeners();
  co_return result;
}

void ReleasesStore::setAutoUpdate(bool on) {
  autoUpdate_ = on;
  notifyListeners();
  if (on) {
    // Spawned without the scope's token, so the end of the scope does not cancel storing the
    // switch.
    scope_.spawn("update", "switch kept", localStore_.remove(std::string(kAutoUpdateKey)), CancellationToken::none());
    scope_.spawn("update", "quiet download", fetchUpdateQuietly());
  } else {
    scope_.spawn("update", "switch kept", localStore_.write(std::string(kAutoUpdateKey), "0"),
                 CancellationToken::none());
  }
}

Task<void> ReleasesStore::fetchUpdateQuietly() {
  // The switch holds back only automatic downloads; a direct downloadUpdate() call ignores it.
  if (autoUpdate_) (void)co_await downloadUpdate();
}

Task<bool> ReleasesStore::downloadUpdate() {
  const std::string address = release_ ? release_->url.value_or("") : "";
  // A release that does not publish its size and SHA-256 cannot be checked, so it is never downloaded.
  if (!release_ || !updateAvailable() || !release_->verifiable() || !updater_->canInstall(address)) co_return false;
  // This version is already kept for launch, so no second download is needed.
  if (downloadedVersion_ == release_->latest) co_return true;
  const Future<bool> running = updateDownload_.join(
      scope_.token(), [this, &address] { return runDownload(*release_, address); }, &scope_.work());
  co_return co_await running;
}

// Takes the release and address by value, so a later change of release_ can't swap the digest or
// version under a running download.
Task<bool> ReleasesStore::runDownload(AppRelease release, std::string address) {
  std::shared_ptr<DesktopUpdater> updater = updater_;
  const AliveWatch alive = scope_.watch();
  downloadProgress_ = 0;
  notifyListeners();
  // Shared with the progress callback. Only a new whole percent is announced: 0.421 and 0.428 both
  // give 42, so the second is dropped.
  auto lastPercent = std::make_shared<int>(0);
  std::function<void(double)> onProgress = [this, alive, lastPercent](double fraction) {
    const int percent = static_cast<int>(std::floor(fraction * 100));
    if (!alive || scope_.disposed() || percent == *lastPercent) return;
    *lastPercent = percent;
    downloadProgress_ = fraction;
    notifyListeners();
  };
  std::string failure;
  try {
    std::filesystem::path file =
        co_await updater->download(address, std::move(onProgress), *release.sha256, *release.size, release.latest);
    co_await updater->keepForLaunch(std::move(file), *release.sha256, *release.size, release.latest);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    debugLog("update", "download failed (" + failure + ")");
    if (alive && !scope_.disposed()) {
      downloadProgress_.reset();
      notifyListeners();
    }
    co_return false;
  }
  // The file is kept although nobody is left to show it, so the result is still true.
  if (!alive || scope_.disposed()) co_return true;
  downloadedVersion_ = release.latest;
  downloadProgress_.reset();
  notifyListeners();
  co_return true;
}

Task<void> ReleasesStore::restartToUpdate() {
  if (restarting_) co_return;
  restarting_ = true;
  notifyListeners();
  std::shared_ptr<DesktopUpdater> updater = updater_;
  // Spawned without the state's token: the state may be gone when the updater answers.
  const AliveWatch alive = scope_.watch();
  std::optional<PendingUpdate> pending;
  try {
    pending = co_await updater->takePending();
    if (pending) co_await updater->run(*pending);  // installs and restarts; this process ends
  } catch (...) {
    // An update that could not be started leaves the app running as it was.
    if (!alive) throw;
    restarting_ = false;
    notifyListeners();
    throw;
  }
  // With an update started, restarting_ stays set until the process ends. With none pending,
  // downloadedVersion_ is cleared so that downloadUpdate can fetch it again.
  if (pending || !alive) co_return;
  restarting_ = false;
  downloadedVersion_.reset();
  notifyListeners();
}

}  // namespace zelvo
