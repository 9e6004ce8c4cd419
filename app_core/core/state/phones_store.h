#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/api/api_transport.h"
#include "core/api/dto/phone_views.h"
#include "core/api/dto/subscription_views.h"
#include "core/api/endpoint_types.h"
#include "core/models/app_notification.h"
#include "core/models/cloud_phone.h"
#include "core/models/phone_condition.h"
#include "core/models/restart_schedule.h"
#include "core/state/catalogue_store.h"
#include "core/state/device_list_store.h"
#include "core/state/local_settings.h"
#include "core/state/phone_pictures.h"
#include "core/state/realtime_streams.h"
#include "core/state/session_scope.h"
#include "core/util/async/completer.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo::api {
class CloudPhoneApi;
}

namespace zelvo {

// What the phone list reads of the session it belongs to.
class PhonesHost {
 public:
  virtual ~PhonesHost() = default;
  // The account reaches only support: the list neither loads nor follows events.
  virtual bool supportOnly() const = 0;
  // The account under which this device keeps copies of the session (snapshot, list pictures); none while unknown.
  virtual std::optional<std::string> sessionAccount() const = 0;
  // A viewer window's session, borrowed from the main window: it keeps no copies and fetches no list pictures.
  virtual bool borrowedSession() const = 0;
  // The signed-in account's id as the service named it.
  virtual const std::optional<std::string>& accountId() const = 0;
  // Ends when no viewer waits for its first picture (at most 8 s); background loads wait on it.
  [[nodiscard]] virtual Task<void> pictureWait() = 0;
  // Money moved (a phone was bought): the wallet, when offered, is read again without waiting.
  virtual void reloadWallet() = 0;
  // The list refreshed: the live incidents are read again (at once when `force`, else at most once a minute).
  virtual void incidentsDue(bool /*force*/) {}
  // The merge read a phone's pending ownership offer (none: the phone has none).
  virtual void pendingTransferRead(const std::string& /*id*/, const std::optional<api::ApiTransfer>& /*transfer*/) {}
  // This account left a share another account gave it.
  virtual void shareLeft(const std::string& /*shareId*/) {}
  // Pull to refresh: what other areas read again beside the list (their service refusals are swallowed).
  [[nodiscard]] virtual Task<void> refreshBeside() { co_return; }
  // Something happened on this computer that the notification list shows first ("Screenshot saved").
  virtual void localNotice(models::AppNotification /*row*/) {}
};

// The phones that changed: their ids, or none when the list as a whole changed.
struct PhonesChanged {
  std::vector<std::string> ids;
  bool concerns(const std::string& id) const { return ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end(); }
};

// A phone left the account: what other areas keep of it goes.
struct PhoneForgotten {
  std::string id;
};

// The phone list of the session: loading page by page, detail lanes, the merge, the offline snapshot, the phones'
// pictures, the phone actions and the phones' realtime events. A session's end empties it.
class PhonesStore {
 public:
  PhonesStore(SessionScope& scope, api::CloudPhoneApi& api, PhonesHost& host, CatalogueStore& catalogue,
              LocalSettings& local, RealtimeStreams& realtime);
  PhonesStore(const PhonesStore&) = delete;
  PhonesStore& operator=(const PhonesStore&) = delete;

  EventStream<PhonesChanged>& changes() { return changes_; }
  EventStream<PhoneForgotten>& forgotten() { return forgotten_; }

  // ---- Phone list ------------------------------------------------------------------------------------------------
  const std::vector<models::CloudPhone>& devices() const { return devices_; }
  bool devicesLoaded() const { return devicesLoaded_; }
  bool devicesFailed() const { return devicesFailed_; }
  void setDevicesFailed(bool failed) { devicesFailed_ = failed; }
  const std::optional<std::string>& storedListAccount() const { return storedListAccount_; }
  bool refreshingDevices() const { return refreshingDevices_; }
  bool devicesLoading() const { return scope_.signedIn() && !devicesLoaded_; }
  // The clock the store reads and waits on (its session's).
  Clock& clock() const { return scope_.clock(); }
  bool viewerSeeded() const { return viewerSeeded_; }
  bool serviceCarriesModel() const { return serviceCarriesModel_; }
  bool serviceCarriesStream() const { return serviceCarriesStream_; }
  bool serviceCarriesRestartSchedule() const { return serviceCarriesRestartSchedule_; }
  // The phone pages take an id out of these when they leave the page of a phone that went away.
  std::set<std::string>& goneDevices() { return goneDevices_; }
  std::set<std::string>& handedOverDevices() { return handedOverDevices_; }

  // The whole list from the service, merged; a failure reaches the caller.
  [[nodiscard]] Task<void> loadDevices();
  // loadDevices, then the detail reads it started; a catalogue that failed to load is read again beside it.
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
  // Something was stored on the phone: its storage in use grows, held within its plan's storage where known.
  void addStorageUsed(const std::string& id, std::int64_t bytes);
  std::vector<models::CloudPhone> byRecentlyUsed() const;
  // The same order without copying the records; valid until the list changes.
  std::vector<const models::CloudPhone*> byRecentlyUsedRefs() const;
  // Screens hold actions on a phone until the service has answered for it and the catalogue is settled.
  bool phoneSettled(const models::CloudPhone& phone) const;
  void forget(const std::string& id);
  // Changes a listed phone in place and tells the listeners; false when the phone is not listed.
  bool editDevice(const std::string& id, const std::function<void(models::CloudPhone&)>& edit);
  // Forgets the stored lists, kept answers and pictures of this session's accounts.
  [[nodiscard]] Task<void> forgetDeviceList();
  void keepDeviceList();

  // ---- Phone pictures (phones_store_pictures.cpp) ----------------------------------------------------------------
  // The list screens' timer and the return to the foreground: fresh thumbnails for up to four stale pictures.
  [[nodiscard]] Task<void> refreshStalePreviews();
  // Asks the service for a fresh thumbnail of one phone and queues its list picture; failures reach the caller.
  [[nodiscard]] Task<void> refreshPreview(std::string id);
  // The phone page's large picture, fetched once per thumbnail etag.
  void ensureFullPreview(const std::string& id);
  // The viewer's first picture: the last screen, else (after the stream connected, at most 3 s) the full picture.
  [[nodiscard]] Task<void> ensureOpeningPicture(std::string id, Future<void> streamConnected);
  [[nodiscard]] Task<void> loadLastScreen(std::string id);
  void keepLastScreen(const std::string& id, const api::Bytes& bytes, std::optional<double> aspect);
  [[nodiscard]] Task<api::ApiScreenshot> takeScreenshot(std::string id);
  // Re-reads the phone 2 s after its viewer closed, which brings the thumbnail taken during the stream.
  void previewSyncAfterStream(std::string id);
  void forgetPreviews();
  // Session start: ends when no list picture waits or is fetched, or after `limit`.
  [[nodiscard]] Task<void> previewsSettled(std::chrono::microseconds limit);
  // Session start: stores the list pictures fetched before the account was known.
  void keepListPicturesWaiting();
  // Shows the cached list picture of a phone until the service answers.
  void recallListPicture(const std::string& account, const std::string& id);
  api::ListPictureCache& listPictures() { return *pictures_.listPictures; }
  api::ScreenCache& screens() { return *pictures_.screens; }

  // ---- Phone actions -------------------------------------------------------------------------------------------
  struct ProvisionFailure {
    std::string deviceName;  // empty when nobody knows the name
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
  const std::set<std::string>& hiddenRenewals() const { return local_.hiddenRenewals; }

  DeviceListStore& deviceListStore() { return deviceListStore_; }
  // The produced and target frame rates of each phone's latest metrics.
  const std::map<std::string, models::FrameDiagnosis>& frameDiagnoses() const { return frameDiagnoses_; }

  // ---- Steps of the session and the viewer ---------------------------------------------------------------------
  // The session's first loads failed: the list shows the failure with a way to try again.
  void showLoadFailed();
  // The list is to be loaded afresh (a retry, the end of support-only mode).
  void unsettle();
  // The account turned out to be `account`: a stored list shown for another account goes.
  void accountKnown(const std::string& account);
  // Forgets what this computer keeps of `account`'s list.
  Future<void> forgetKept(const std::string& account);
  // Seeds the list with the phone row a viewer window was handed; false when the row is not usable.
  bool seedViewerPhone(const nlohmann::json& row);
  [[nodiscard]] Task<void> updateDeviceStream(std::string deviceId, api::StreamSettingsChange change);
  // The phone's lock was lifted by a fingerprint touch.
  void unlocked(const std::string& id);
  // A subscription answer's term, renewal price and auto-renew written into a listed phone.
  void applySubscription(const std::string& id, const api::ApiSubscription& subscription);
  void dispose();

 private:
  void notify(std::vector<std::string> ids = {});
  void notify(const std::string& id) { notify(std::vector<std::string>{id}); }
  void endSession();
  void applyCatalogue();

  // Phone list.
  [[nodiscard]] Task<void> runDetailLanes(Completer<void> done);
  [[nodiscard]] Task<void> detailLane(Completer<void> end);
  void readDetails(const std::vector<std::string>& ids);
  std::vector<models::CloudPhone>::iterator phoneAt(const std::string& id);
  // Adds a phone at the end of the list and to the index.
  models::CloudPhone& appendPhone(models::CloudPhone phone);
  void reindex() const;

  // Phone pictures.
  void fetchPreview(const std::string& id, std::string etag, std::optional<Instant> capturedAt);
  void pumpPreviews();
  [[nodiscard]] Task<void> runPreview(std::string id, PreviewAsk ask);
  [[nodiscard]] Task<void> loadPreview(std::string id, PreviewAsk ask);
  [[nodiscard]] Task<void> fetchFullPreview(std::string id, std::string etag);
  bool showStoredScreen(const std::string& id);
  bool showCachedListPicture(const std::string& account, const std::string& id);
  void settlePreviewWaiters();
  [[nodiscard]] Task<void> syncAfterStream(std::string id);
  void keepListPicture(const std::string& id);
  void dropListPicture(const std::string& id);
  void endPictureSession();

  // Phone actions.
  void watchProvisioning(const std::string& id, std::function<void()> onReady);
  using PowerCall = Task<nlohmann::json> (api::CloudPhoneApi::*)(std::string);
  [[nodiscard]] Task<void> powerStep(std::string id, models::DeviceStatus shown, PowerCall call);
  void stopProvisionWatch(const std::string& id);
  // A failed set-up as the realtime event tells it; a removed phone leaves the list at once.
  void recordProvisionFailure(const std::string& phoneId, std::string name, bool removed);
  [[nodiscard]] Task<void> runProfileLoad();
  void saveRenewalsHidden();

  // Realtime.
  void onDeviceState(const api::DeviceStateEvent& event);
  void onDeviceProgress(const api::DeviceProgressEvent& event);
  void onDeviceMetrics(const api::DeviceMetricsEvent& event);
  void onNotification(const api::NotificationEvent& event);
  void onBilling(const api::BillingEvent& event);
  void syncSoon(const std::string& id, bool handedOver = false);
  void reloadDevicesSoon();

  SessionScope& scope_;
  api::CloudPhoneApi* api_;
  PhonesHost& host_;
  CatalogueStore& catalogue_;
  LocalSettings& local_;
  EventStream<PhonesChanged> changes_;
  EventStream<PhoneForgotten> forgotten_;

  std::vector<models::CloudPhone> devices_;
  // Phone id -> position in devices_, so that a merge of thousands of phones is not quadratic. Checked on every use
  // and rebuilt when stale (a removal shifts positions); every addition goes through appendPhone.
  mutable std::unordered_map<std::string, std::size_t> positions_;
  bool devicesLoaded_ = false;
  bool devicesFailed_ = false;
  std::optional<std::string> storedListAccount_;
  std::deque<std::string> detailQueue_;
  std::unordered_set<std::string> queuedDetails_;  // the ids in detailQueue_
  std::optional<Future<void>> detailReads_;
  std::set<std::string> goneDevices_;
  std::set<std::string> handedOverDevices_;
  bool refreshingDevices_ = false;
  bool serviceCarriesModel_ = true;
  bool serviceCarriesStream_ = true;
  bool serviceCarriesRestartSchedule_ = true;
  bool viewerSeeded_ = false;
  std::optional<Instant> catalogueApplied_;

  PictureBook pictures_;
  DeviceListStore deviceListStore_;
  std::map<std::string, models::FrameDiagnosis> frameDiagnoses_;

  std::map<std::string, Timer> provisionTimers_;
  std::map<std::string, ProvisionFailure> provisionFailures_;
  bool usesBulkPower_ = true;
  bool lockSupported_ = true;
  std::set<std::string> lockUnsupportedDevices_;
  std::set<std::string> lockedDevices_;
  std::vector<api::ApiDeviceProfile> deviceProfiles_;
  bool profilesSupported_ = true;
  bool profilesLoaded_ = false;
  SingleFlight<void> profilesLoading_{"phones", "device profiles"};

  std::vector<ScopedConnection> subscriptions_;
};

}  // namespace zelvo
