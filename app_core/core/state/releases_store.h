#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/api/dto/notification_views.h"
#include "core/api/local_store.h"
#include "core/desktop/desktop_updater.h"
#include "core/models/app_release.h"
#include "core/state/session_scope.h"
#include "core/util/async/completer.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo {

// What the releases area asks of the service.
class ReleaseService {
 public:
  virtual ~ReleaseService() = default;
  // The published release for the processor `arch`; ApiException when the service refuses.
  [[nodiscard]] virtual Task<api::ApiAppRelease> appRelease(std::string arch) = 0;
};

// Something of the release state changed: the release, the gate, a check, the switch, a download or the restart.
struct ReleasesChanged {};

// Release checks: the published release for this processor, the update gate for a build that is too old, the quiet
// download of a newer release and the restart into it.
class ReleasesStore {
 public:
  ReleasesStore(SessionScope& scope, api::LocalStore localStore, ReleaseService& service);
  ReleasesStore(const ReleasesStore&) = delete;
  ReleasesStore& operator=(const ReleasesStore&) = delete;

  EventStream<ReleasesChanged>& changes() { return changes_; }

  bool updateRequired() const { return updateRequired_; }
  const std::optional<models::AppRelease>& release() const { return release_; }
  bool checkingUpdate() const { return checkingUpdate_; }
  const std::optional<models::UpdateCheck>& lastUpdateCheck() const { return lastUpdateCheck_; }
  bool autoUpdate() const { return autoUpdate_; }
  const std::optional<std::string>& downloadedVersion() const { return downloadedVersion_; }
  const std::optional<double>& downloadProgress() const { return downloadProgress_; }
  bool restarting() const { return restarting_; }
  // The installer of this build (none installs nothing); set once at start.
  void setUpdater(std::shared_ptr<DesktopUpdater> updater) { updater_ = std::move(updater); }
  std::string releaseArch() const;
  bool updateAvailable() const;
  bool selfUpdating() const;
  // Reads the update switches and the release now, then the release every 6 hours.
  void startReleaseChecks();
  [[nodiscard]] Task<void> loadRelease();
  [[nodiscard]] Task<models::UpdateCheck> checkForUpdate();
  void setAutoUpdate(bool on);
  // True when the release's update is downloaded, checked and kept for the next start.
  [[nodiscard]] Task<bool> downloadUpdate();
  [[nodiscard]] Task<void> restartToUpdate();

  // The service said this version is too old (any client of the process may say so).
  void updateRequiredBy(const api::ApiException& error);
  void dispose() { releaseTimer_.cancel(); }

 private:
  void notifyListeners();
  [[nodiscard]] Task<void> loadUpdateFlags();
  [[nodiscard]] Task<void> fetchUpdateQuietly();
  [[nodiscard]] Task<bool> runDownload(models::AppRelease release, std::string address);
  void armReleaseTimer();

  SessionScope& scope_;
  api::LocalStore localStore_;
  ReleaseService& service_;
  EventStream<ReleasesChanged> changes_;
  bool updateRequired_ = false;
  std::optional<models::AppRelease> release_;
  bool checkingUpdate_ = false;
  std::optional<models::UpdateCheck> lastUpdateCheck_;
  bool autoUpdate_ = true;
  std::optional<std::string> downloadedVersion_;
  std::optional<double> downloadProgress_;
  bool restarting_ = false;
  Timer releaseTimer_;
  SingleFlight<bool> updateDownload_{"update", "download"};
  std::shared_ptr<DesktopUpdater> updater_ = std::make_shared<NoDesktopUpdater>();
};

}  // namespace zelvo
