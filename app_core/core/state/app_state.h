#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/cloud_phone_api.h"
#include "core/api/passkey_authenticator.h"
#include "core/api/session_callbacks.h"
#include "core/models/cloud_phone.h"
#include "core/models/plan.h"
#include "core/models/restart_schedule.h"
#include "core/models/stream_quality_choice.h"
#include "core/models/region.h"
#include "core/state/device_list_store.h"
#include "core/state/phone_merge.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/listenable.h"

namespace zelvo {

// The one change-notifying model of a window process: it owns the session's data, performs every action through
// the service client and tells its listeners of each change. Answers that arrive after the session they belong to
// ended (sessionGeneration), after sign-out or after dispose are dropped.
class AppState : public Listenable, private api::SessionCallbacks {
 public:
  explicit AppState(api::CloudPhoneApi& api);
  ~AppState() override;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Tells every listener at once; nothing after dispose.
  void notifyListeners();
  void dispose();

  api::CloudPhoneApi& api() { return *api_; }
  bool disposed() const { return disposed_; }
  std::uint64_t sessionGeneration() const { return sessionGeneration_; }

  // ---- Session (the life cycle fills these) ----------------------------------------------------------------------
  bool signedIn() const { return signedIn_; }
  const std::optional<std::string>& accountId() const { return accountId_; }
  bool supportOnly() const { return supportOnly_; }
  // Marks the start of a session for `account` (none while the account is not known yet).
  void beginSession(std::optional<std::string> account);
  // Ends the session: raises the generation first, so every load that started earlier drops its answer.
  void endSession();
  // The account under which this device keeps copies of the session (phone-list snapshot, list pictures).
  std::optional<std::string> sessionAccount() const;

  // Hooks into the app shell, installed after construction.
  std::function<void(std::optional<std::string> message)> toHome;
  std::function<void()> toLogin;
  std::optional<std::string> pendingInvite;

  // ---- Phone list ------------------------------------------------------------------------------------------------
  const std::vector<models::CloudPhone>& devices() const { return devices_; }
  bool devicesLoaded() const { return devicesLoaded_; }
  bool devicesFailed() const { return devicesFailed_; }
  void setDevicesFailed(bool failed) { devicesFailed_ = failed; }
  const std::optional<std::string>& storedListAccount() const { return storedListAccount_; }
  bool refreshingDevices() const { return refreshingDevices_; }
  bool devicesLoading() const { return signedIn_ && !devicesLoaded_; }
  bool serviceCarriesModel() const { return serviceCarriesModel_; }
  bool serviceCarriesStream() const { return serviceCarriesStream_; }
  bool serviceCarriesRestartSchedule() const { return serviceCarriesRestartSchedule_; }
  // The phone pages take an id out of these when they leave the page of a phone that went away.
  std::set<std::string>& goneDevices() { return goneDevices_; }
  std::set<std::string>& handedOverDevices() { return handedOverDevices_; }

  // The whole list from the service, merged; a failure reaches the caller.
  [[nodiscard]] Task<void> loadDevices();
  // loadDevices, then the detail reads it started.
  [[nodiscard]] Task<void> loadDevicesWhole();
  // The list screens' timer: one at a time.
  [[nodiscard]] Task<void> refreshDevices();
  // Pull to refresh: a service failure is swallowed.
  [[nodiscard]] Task<void> refresh();
  // Reads one phone's detail and merges it, or removes the phone the service has no more.
  [[nodiscard]] Task<void> syncDevice(std::string id, bool handedOver = false);
  // True when the phone is known with its detail (read now when needed).
  [[nodiscard]] Task<bool> ensureDevice(std::string id);
  // Ends at once unless a stored snapshot is shown unanswered; then when that changes, or after 15 s.
  [[nodiscard]] Task<void> storedDevicesAnswered();
  // Shows the stored snapshot of `account` until the service answers (the session restore calls it).
  [[nodiscard]] Task<void> showStoredDevices(std::string account);

  // The merge of one service answer into the list (no notification).
  const models::CloudPhone& upsert(const api::ApiDevice& device, std::optional<api::ApiSubscription> subscription,
                                   bool detail = false, bool listed = false);
  const models::CloudPhone* deviceOrNull(const std::string& id) const;
  // The phone of a known id; std::out_of_range otherwise.
  const models::CloudPhone& device(const std::string& id) const;
  void markUsed(const std::string& id);
  std::vector<models::CloudPhone> byRecentlyUsed() const;
  // Screens hold actions on a phone until the service has answered for it and the catalogue is settled.
  bool phoneSettled(const models::CloudPhone& phone) const;
  void forget(const std::string& id);
  // Forgets the stored lists, kept answers and pictures of this session's accounts.
  [[nodiscard]] Task<void> forgetDeviceList();
  void keepDeviceList();

  // ---- Catalogue (the catalogue loader fills these) --------------------------------------------------------------
  const std::vector<models::Plan>& plans() const { return plans_; }
  const std::vector<models::Region>& regions() const { return regions_; }
  bool catalogueLoaded() const { return catalogueLoaded_; }
  bool catalogueAwaited() const { return catalogueLoading_ || catalogueFailed_; }
  bool viewerSeeded() const { return viewerSeeded_; }

  // ---- Phone actions -------------------------------------------------------------------------------------------
  struct ProvisionFailure {
    std::string deviceName;  // "your phone" when nobody knows the name
    bool removed = false;    // the phone was taken away and its payment returned
  };
  // What a new phone is bought with; the caller keeps `idempotencyKey` for a retry of the same attempt.
  struct PhonePurchase {
    std::string plan;
    std::string region;
    std::string androidVersion;  // "Android 15" or "15"; only its digits are sent
    std::string name;
    std::optional<models::BillingTerm> term;  // a month when not given
    std::string offer;                        // a special offer's id; replaces term and coupon
    std::string coupon;
    bool autoRenew = true;
    std::string idempotencyKey;
    std::function<void()> onAutoRenewLeftOn;  // auto-renew could not be switched off after buying
  };

  [[nodiscard]] Task<models::CloudPhone> createDevice(PhonePurchase purchase);
  // Watches the phone every 400 ms until it is online (then `onReady`) or gone; replaces an earlier watch.
  void provision(const std::string& id, std::function<void()> onReady = {});
  [[nodiscard]] Task<void> setAutoRenew(std::string id, bool on);
  void applySubscription(const std::string& id, const api::ApiSubscription& subscription);
  void start(const std::string& id);
  [[nodiscard]] Task<void> startNow(std::string id);
  [[nodiscard]] Task<void> powerOffNow(std::string id);
  [[nodiscard]] Task<void> restart(std::string id);
  [[nodiscard]] Task<bool> lock(std::string id);
  // Phone id -> failure text, in the order of `ids`; empty when every phone did as asked.
  [[nodiscard]] Task<std::vector<std::pair<std::string, std::string>>> bulkPower(api::PowerAction action,
                                                                               std::vector<std::string> ids,
                                                                               std::string idempotencyKey);
  [[nodiscard]] Task<void> rename(std::string id, std::string name);
  [[nodiscard]] Task<void> setModel(std::string id, std::string model);
  [[nodiscard]] Task<std::pair<api::ProfileApplyOutcome, std::string>> applyDeviceProfile(std::string id,
                                                                                        std::string profileId);
  std::optional<api::ApiDeviceProfile> profileOf(const models::CloudPhone& phone) const;
  [[nodiscard]] Task<void> loadDeviceProfiles();
  [[nodiscard]] Task<void> setRestartSchedule(std::string id, std::optional<models::RestartSchedule> schedule);
  [[nodiscard]] Task<api::ResetMode> resetDevice(std::string id, api::ResetMode mode);
  [[nodiscard]] Task<void> deleteDevice(std::string id);
  // Leaves a phone another account shares with this one; nothing for an own phone.
  [[nodiscard]] Task<void> leaveSharedDevice(std::string id);
  void setRenewalHidden(const std::string& id, bool hidden);
  void showAllRenewals();

  const std::map<std::string, ProvisionFailure>& provisionFailures() const { return provisionFailures_; }
  bool usesBulkPower() const { return usesBulkPower_; }
  bool lockSupported() const { return lockSupported_; }
  const std::set<std::string>& lockUnsupportedDevices() const { return lockUnsupportedDevices_; }
  const std::set<std::string>& lockedDevices() const { return lockedDevices_; }
  const std::vector<api::ApiDeviceProfile>& deviceProfiles() const { return deviceProfiles_; }
  bool profilesSupported() const { return profilesSupported_; }
  bool profilesLoaded() const { return profilesLoaded_; }
  const std::set<std::string>& hiddenRenewals() const { return hiddenRenewals_; }

  // ---- Viewer support ------------------------------------------------------------------------------------------
  // Warms what opening a phone needs: the service connection (at most once per 20 s) and up to two gateway hosts.
  void warmForOpen(bool api = true, std::optional<std::string> deviceId = std::nullopt);
  // The address a phone's gateway is warmed through: its last gateway's "/ping", else its region's probe.
  std::optional<std::string> gatewayToWarm(const models::CloudPhone& phone) const;
  void askSessionEarly(const std::string& deviceId);
  // The early session when it is for this phone and at most 30 s old; an older one is closed on the service.
  std::optional<Future<api::ApiStreamSession>> takeEarlySession(const std::string& deviceId);
  void dropEarlySession(const std::string& deviceId);
  // Seeds the list with the phone row a viewer window was handed; false when the row is not usable.
  bool seedViewerPhone(const nlohmann::json& row);
  [[nodiscard]] Task<void> bootstrapForViewer(bool seeded);

  void viewerOpen(bool open);
  void viewerPictured();
  int openViewers() const { return openViewers_; }
  // Background loads that would compete with a first picture wait on this (at most 8 s); ready when none.
  [[nodiscard]] Task<void> pictureWait();

  StreamQualityChoice streamQualityMode(const std::string& deviceId) const;
  [[nodiscard]] Task<void> setStreamQualityMode(std::string deviceId, StreamQualityChoice choice);
  [[nodiscard]] Task<void> releaseQualityCeiling(std::string deviceId);
  [[nodiscard]] Task<void> updateDeviceStream(std::string deviceId, api::StreamSettingsChange change);

  bool viewerTourSeen() const;
  [[nodiscard]] Task<void> markViewerTourSeen();
  void resetViewerTour();
  bool fullscreenPhone() const { return fullscreenPhone_.value_or(false); }
  [[nodiscard]] Task<void> setFullscreenPhone(bool on);

  [[nodiscard]] Task<api::ApiBiometricState> loadFingerprint(std::string deviceId);
  [[nodiscard]] Task<void> enrollFingerprint(std::string deviceId);
  [[nodiscard]] Task<bool> setFingerprintUnlock(std::string deviceId, bool on);
  [[nodiscard]] Task<api::ApiBiometricLog> fingerprintLog(std::string deviceId, std::optional<std::string> before);
  [[nodiscard]] Task<void> wakeForFingerprint(std::string deviceId);
  [[nodiscard]] Task<void> confirmFingerprint(std::string deviceId, std::string promptId);
  const std::map<std::string, int>& fingerprintChanges() const { return fingerprintChanges_; }
  void setPasskeyAuthenticator(std::shared_ptr<const api::PasskeyAuthenticator> authenticator) {
    passkeys_ = std::move(authenticator);
  }

  DeviceListStore& deviceListStore() { return deviceListStore_; }

 private:
  // Client callbacks.
  void onSessionLost() override;
  void onSessionChanged() override;
  void onUpdateRequired(const api::ApiException& error) override;
  void onEmailNotVerified() override;
  void onSuspended(const api::ApiSuspension& suspension, const std::optional<std::string>& accountId) override;
  void onArrived(const std::optional<std::string>& accountId) override;

  [[nodiscard]] Task<void> loseSession();
  [[nodiscard]] Task<void> runDetailLanes(Completer<void> done);
  [[nodiscard]] Task<void> detailLane(Completer<void> end);
  void readDetails(const std::vector<std::string>& ids);
  // Whether an answer asked for under `generation` may still change the state.
  bool stillCurrent(std::uint64_t generation) const;
  std::vector<models::CloudPhone>::iterator phoneAt(const std::string& id);
  bool borrowedSession() const;
  CatalogueLookup catalogue() const { return {plans_, regions_, catalogueLoaded_, catalogueAwaited()}; }

  api::CloudPhoneApi* api_;
  std::uint64_t sessionGeneration_ = 0;
  bool disposed_ = false;
  bool signedIn_ = false;
  std::optional<std::string> accountId_;
  bool supportOnly_ = false;
  bool emailVerified_ = true;
  bool updateRequired_ = false;

  std::vector<models::CloudPhone> devices_;
  bool devicesLoaded_ = false;
  bool devicesFailed_ = false;
  std::optional<std::string> storedListAccount_;
  std::vector<std::string> detailQueue_;
  std::optional<Future<void>> detailReads_;
  std::set<std::string> goneDevices_;
  std::set<std::string> handedOverDevices_;
  bool refreshingDevices_ = false;
  bool serviceCarriesModel_ = true;
  bool serviceCarriesStream_ = true;
  bool serviceCarriesRestartSchedule_ = true;

  std::vector<models::Plan> plans_;
  std::vector<models::Region> regions_;
  bool catalogueLoaded_ = false;
  bool catalogueLoading_ = false;
  bool catalogueFailed_ = false;
  bool viewerSeeded_ = false;

  // Phone actions.
  void watchProvisioning(const std::string& id, std::function<void()> onReady);
  void stopProvisionWatch(const std::string& id);
  [[nodiscard]] Task<void> runProfileLoad(Completer<void> done);
  void saveRenewalsHidden();

  std::map<std::string, Timer> provisionTimers_;
  std::map<std::string, ProvisionFailure> provisionFailures_;
  bool usesBulkPower_ = true;
  bool lockSupported_ = true;
  std::set<std::string> lockUnsupportedDevices_;
  std::set<std::string> lockedDevices_;
  std::vector<api::ApiDeviceProfile> deviceProfiles_;
  bool profilesSupported_ = true;
  bool profilesLoaded_ = false;
  std::optional<Future<void>> profilesLoading_;
  std::set<std::string> hiddenRenewals_;

  // Viewer support.
  struct EarlySession {
    MonotonicTime askedAt;
    std::string deviceId;
    Future<api::ApiStreamSession> session;
  };
  [[nodiscard]] static Task<void> closeWhenAnswered(api::CloudPhoneApi& api, Future<api::ApiStreamSession> session);
  void saveQualityModes();

  std::optional<MonotonicTime> lastApiWarm_;
  std::optional<EarlySession> earlySession_;
  int openViewers_ = 0;
  std::optional<Completer<void>> pictureWait_;
  Timer pictureWaitTimer_;
  std::map<std::string, StreamQualityChoice> qualityModes_;
  bool tourSeen_ = false;
  std::optional<bool> fullscreenPhone_;
  std::map<std::string, int> fingerprintChanges_;
  std::shared_ptr<const api::PasskeyAuthenticator> passkeys_;

  DeviceListStore deviceListStore_;
  AliveGuard alive_;
};

}  // namespace zelvo
