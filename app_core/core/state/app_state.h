#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/cloud_phone_api.h"
#include "core/api/session_callbacks.h"
#include "core/models/cloud_phone.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/state/catalogue.h"
#include "core/state/device_list_store.h"
#include "core/state/phone_merge.h"
#include "core/state/phone_pictures.h"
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

  // ---- Phone pictures (app_state_pictures.cpp) -------------------------------------------------------------------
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

  // ---- Catalogue (app_state_catalogue.cpp) -----------------------------------------------------------------------
  const std::vector<models::Plan>& plans() const { return catalogue_.plans; }
  const std::vector<models::Region>& regions() const { return catalogue_.regions; }
  const std::map<std::string, models::RegionLatency>& regionLatency() const { return catalogue_.latency; }
  const std::vector<models::SpecialOffer>& specialOffers() const { return catalogue_.offers; }
  bool catalogLoaded() const { return catalogue_.loadedAt.has_value(); }
  bool catalogLoading() const { return catalogue_.loading; }
  // Screens wait for the catalogue while it was never loaded and a load runs or failed.
  bool catalogueAwaited() const { return !catalogLoaded() && (catalogue_.loading || catalogue_.loadFailed); }
  bool catalogFailed() const { return !catalogLoaded() && catalogue_.loadFailed; }
  bool viewerSeeded() const { return viewerSeeded_; }
  // Loads plans and regions unless loaded within 600 s; concurrent callers share one load. Never fails.
  [[nodiscard]] Task<void> ensureCatalogue();
  // Plans and regions from the service; the failure reaches the caller.
  [[nodiscard]] Task<void> loadCatalog();
  // The regions alone; never fails.
  [[nodiscard]] Task<void> refreshRegions();
  // Measures the regions' round trips unless measured within 300 s or a phone is viewed (unless `picker`).
  [[nodiscard]] Task<void> ensureRegionLatency(bool picker = false);
  // Concurrent callers share one run unless `force`.
  [[nodiscard]] Task<void> measureRegionLatency(bool force = false);
  [[nodiscard]] Task<void> loadSpecialOffers();
  std::vector<models::SpecialOffer> specialOffersFor(const models::Plan& plan) const;
  void offerRefused(const std::string& id);
  void freeTrialRefused();
  [[nodiscard]] Task<void> retryCatalogue();
  // Pull to refresh of the store; service failures are swallowed.
  [[nodiscard]] Task<void> refreshStore();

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
  CatalogueLookup catalogue() const {
    return {catalogue_.plans, catalogue_.regions, catalogLoaded(), catalogueAwaited()};
  }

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

  // Catalogue.
  [[nodiscard]] Task<void> shareCatalogLoad(Completer<void> done);
  [[nodiscard]] Task<void> runLatency(std::uint64_t run, Completer<void> done);
  [[nodiscard]] Task<void> measureEachRegion();
  [[nodiscard]] Task<void> measureRegion(std::string code, std::string address);
  void applyCatalogue(std::vector<models::Plan> plans, std::vector<models::Region> regions);
  void endOffersSession();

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

  PictureBook pictures_;
  CatalogueBook catalogue_;
  bool viewerSeeded_ = false;
  // The viewer support's share: viewers open now, and the wait for an opening phone's first picture.
  int openViewers_ = 0;
  std::optional<Future<void>> pictureWait_;

  DeviceListStore deviceListStore_;
  AliveGuard alive_;
};

}  // namespace zelvo
