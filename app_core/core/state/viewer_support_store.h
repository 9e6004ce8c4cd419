#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/biometric_views.h"
#include "core/api/dto/stream_session_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/local_store.h"
#include "core/models/cloud_phone.h"
#include "core/models/region.h"
#include "core/models/stream_quality_choice.h"
#include "core/state/viewer_activity.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
class PasskeyAuthenticator;
}

namespace zelvo::api {
class StreamingMemory;
}  // namespace zelvo::api

namespace zelvo {

class PreferencesStore;
class RealtimeStreams;
class SessionScope;
struct LocalSettings;

// What the viewer support asks of the service.
class ViewerService {
 public:
  virtual ~ViewerService() = default;
  // Whether the client holds a session's tokens: nothing is warmed without them.
  virtual bool hasTokens() const = 0;
  [[nodiscard]] virtual Task<void> warmConnection() = 0;
  // A foreground stream session for the phone, through the ticket keeper.
  [[nodiscard]] virtual Task<api::ApiStreamSession> askStreamSession(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<void> closeStreamSession(std::string sessionId) = 0;
  [[nodiscard]] virtual Task<api::ApiBiometricState> biometric(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<bool> setBiometric(std::string phoneId, bool enabled) = 0;
  [[nodiscard]] virtual Task<void> enrollBiometric(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<api::ApiBiometricLog> biometricLog(std::string phoneId,
                                                                std::optional<std::string> before) = 0;
  [[nodiscard]] virtual Task<void> biometricWake(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<api::ApiBiometricChallenge> biometricChallenge(std::string phoneId,
                                                                            std::string promptId) = 0;
  [[nodiscard]] virtual Task<void> biometricTouch(std::string phoneId, std::string challengeId,
                                                  nlohmann::json credential) = 0;
  // What the client's phone streams learnt (each phone's last gateway).
  virtual api::StreamingMemory& streaming() = 0;
};

// What the viewer support reads and changes of the session: its phone list, the catalogue's regions, the account.
class ViewerSupportHost {
 public:
  virtual ~ViewerSupportHost() = default;
  // The account reaches only support.
  virtual bool supportOnly() const = 0;
  virtual const models::CloudPhone* deviceOrNull(const std::string& id) const = 0;
  virtual const std::vector<models::CloudPhone>& devices() const = 0;
  virtual const std::vector<models::Region>& regions() const = 0;
  [[nodiscard]] virtual Task<void> updateDeviceStream(std::string phoneId, api::StreamSettingsChange change) = 0;
  // A fingerprint confirmed here unlocked the phone.
  virtual void unlocked(const std::string& phoneId) = 0;
  // The authenticator that confirms for the signed-in account when none was set.
  virtual std::shared_ptr<const api::PasskeyAuthenticator> defaultPasskeys() const = 0;
};

// Which part of the viewer support changed.
struct ViewerSupportChanged {
  enum class Topic { quality, tour, fullscreen, fingerprint };
  Topic topic;
};

// What opening and viewing a phone needs beside the phone list: warming connections ahead, a viewer window's early
// stream session, the open viewers and the wait that holds background loads back until a first picture, the picture
// quality chosen on this computer, the viewer tour, full screen and the phone fingerprint actions.
class ViewerSupportStore final : public ViewerActivity {
 public:
  ViewerSupportStore(SessionScope& scope, api::LocalStore localStore, ViewerService& service, ViewerSupportHost& host,
                     PreferencesStore& preferences, LocalSettings& local, RealtimeStreams& realtime);
  ~ViewerSupportStore() override;
  ViewerSupportStore(const ViewerSupportStore&) = delete;
  ViewerSupportStore& operator=(const ViewerSupportStore&) = delete;

  EventStream<ViewerSupportChanged>& changes() { return changes_; }
  // No timer runs after this.
  void dispose();

  // ---- Warming ahead -------------------------------------------------------------------------------------------
  // Warms what opening a phone needs: the service connection (at most once per 20 s) and up to two gateway hosts.
  void warmForOpen(bool api = true, std::optional<std::string> deviceId = std::nullopt);
  // The address a phone's gateway is warmed through: its last gateway's "/ping", else its region's probe.
  std::optional<std::string> gatewayToWarm(const models::CloudPhone& phone) const;

  // ---- Early stream session of a viewer window -----------------------------------------------------------------
  void askSessionEarly(const std::string& deviceId);
  // The early session when it is for this phone and at most 30 s old; an older one is closed on the service.
  std::optional<Future<api::ApiStreamSession>> takeEarlySession(const std::string& deviceId);
  void dropEarlySession(const std::string& deviceId);

  // ---- Open viewers and the picture wait -----------------------------------------------------------------------
  void viewerOpen(bool open);
  // The route of each phone's open viewer (a route id of the root navigator), by phone id.
  std::map<std::string, std::uint64_t> viewerRoutes;
  void viewerPictured();
  int openViewers() const override { return openViewers_; }
  // Background loads that would compete with a first picture wait on this (at most 8 s); ready when none.
  [[nodiscard]] Task<void> pictureWait();

  // ---- Picture quality ---------------------------------------------------------------------------------------
  StreamQualityChoice streamQualityMode(const std::string& deviceId) const;
  const std::map<std::string, StreamQualityChoice>& manualQuality() const;
  [[nodiscard]] Task<void> setStreamQualityMode(std::string deviceId, StreamQualityChoice choice);
  [[nodiscard]] Task<void> releaseQualityCeiling(std::string deviceId);

  // ---- Viewer tour and full screen -----------------------------------------------------------------------------
  bool viewerTourSeen() const;
  [[nodiscard]] Task<void> markViewerTourSeen();
  void resetViewerTour();
  bool fullscreenPhone() const;
  [[nodiscard]] Task<void> setFullscreenPhone(bool on);

  // ---- Fingerprint ---------------------------------------------------------------------------------------------
  [[nodiscard]] Task<api::ApiBiometricState> loadFingerprint(std::string deviceId);
  [[nodiscard]] Task<void> enrollFingerprint(std::string deviceId);
  [[nodiscard]] Task<bool> setFingerprintUnlock(std::string deviceId, bool on);
  [[nodiscard]] Task<api::ApiBiometricLog> fingerprintLog(std::string deviceId, std::optional<std::string> before);
  [[nodiscard]] Task<void> wakeForFingerprint(std::string deviceId);
  [[nodiscard]] Task<void> confirmFingerprint(std::string deviceId, std::string promptId);
  // How often each phone's fingerprint unlock was switched on (here or by its owner) in this run.
  const std::map<std::string, int>& fingerprintChanges() const { return fingerprintChanges_; }
  void setPasskeyAuthenticator(std::shared_ptr<const api::PasskeyAuthenticator> authenticator) {
    passkeys_ = std::move(authenticator);
  }

 private:
  struct EarlySession {
    MonotonicTime askedAt;
    std::string deviceId;
    Future<api::ApiStreamSession> session;
  };
  [[nodiscard]] static Task<void> closeWhenAnswered(ViewerService& service, Future<api::ApiStreamSession> session);
  void tell(ViewerSupportChanged::Topic topic);
  void saveQualityModes();
  void fingerprintSwitched(const std::string& deviceId);

  SessionScope& scope_;
  api::LocalStore localStore_;
  ViewerService& service_;
  ViewerSupportHost& host_;
  PreferencesStore& preferences_;
  LocalSettings& local_;
  EventStream<ViewerSupportChanged> changes_;
  ScopedConnection sessionEnds_;
  ScopedConnection fingerprintEvents_;

  std::optional<MonotonicTime> lastApiWarm_;
  std::optional<EarlySession> earlySession_;
  int openViewers_ = 0;
  std::optional<Completer<void>> pictureWait_;
  Timer pictureWaitTimer_;
  bool tourSeen_ = false;
  std::map<std::string, int> fingerprintChanges_;
  std::shared_ptr<const api::PasskeyAuthenticator> passkeys_;
};

}  // namespace zelvo
