#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/api/account_vault.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/passkey_authenticator.h"
#include "core/api/session_callbacks.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/realtime/realtime_channel.h"
#include "core/desktop/desktop_updater.h"
#include "core/models/app_notification.h"
#include "core/models/app_release.h"
#include "core/models/cloud_phone.h"
#include "core/models/phone_condition.h"
#include "core/models/plan.h"
#include "core/models/restart_schedule.h"
#include "core/models/stream_quality_choice.h"
#include "core/models/preferences.h"
#include "core/models/region.h"
#include "core/state/account_cards.h"
#include "core/state/catalogue.h"
#include "core/state/device_list_store.h"
#include "core/state/feature_flags.h"
#include "core/state/phone_merge.h"
#include "core/state/phone_pictures.h"
#include "core/state/suspension_record.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"
#include "core/util/listenable.h"
#include "core/util/local_time.h"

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

  // ---- Session (app_state_session.cpp) ---------------------------------------------------------------------------
  bool signedIn() const { return signedIn_; }
  const std::optional<std::string>& accountId() const { return accountId_; }
  const std::string& accountName() const { return accountName_; }
  const std::string& accountEmail() const { return accountEmail_; }
  std::optional<std::int64_t> accountNumber() const { return accountNumber_; }
  bool hasPassword() const { return hasPassword_; }
  bool twoFactorEnabled() const { return twoFactorEnabled_; }
  bool emailTwoFactorEnabled() const { return emailTwoFactorEnabled_; }
  bool emailVerified() const { return emailVerified_; }
  bool dateOfBirthRequired() const { return dateOfBirthRequired_; }
  std::int64_t passkeyCount() const { return passkeyCount_; }
  bool accountLoaded() const { return accountLoaded_; }
  bool identityLoading() const;
  bool accountLoading() const { return signedIn_ && !accountLoaded_; }
  // The trimmed name, else the e-mail address.
  std::string displayName() const;
  // Up to two upper-cased first letters of the display name's words; "?" when there are none.
  std::string initials() const;

  // Sign-in family: a service failure reaches the calling screen as ApiException. A password or Google sign-in
  // that needs a second factor gives the challenge; otherwise the session starts.
  [[nodiscard]] Task<std::optional<api::LoginRequiresTwoFactor>> signIn(std::string email, std::string password);
  [[nodiscard]] Task<std::optional<api::LoginRequiresTwoFactor>> signInWithGoogle(
      std::string idToken, std::vector<std::string> agreements = {});
  [[nodiscard]] Task<void> verifyTwoFactor(std::string challenge, std::string code);
  [[nodiscard]] Task<void> resendLoginCode(std::string challenge);
  [[nodiscard]] Task<void> registerAccount(std::string email, std::string password,
                                           std::vector<std::string> agreements,
                                           std::optional<CivilTime> dateOfBirth);
  [[nodiscard]] Task<void> requestPasswordReset(std::string email);
  // The start of a session after any sign-in (the device-login approval ends here too).
  [[nodiscard]] Task<void> enterSignedIn();

  // The stored session, else the first remembered account; true when a session is now active.
  [[nodiscard]] Task<bool> tryRestore();
  [[nodiscard]] Task<void> retryFirstLoad();
  // GET /v1/account, taken into the fields; failures reach the caller.
  [[nodiscard]] Task<void> loadAccount();
  [[nodiscard]] Task<void> takeAccount(api::ApiAccount account);

  // Ends the session: raises the generation first, so every load that started earlier drops its answer. With
  // `forget` (a sign-out of this account) its card, kept suspension and stored lists go and the client signs out.
  [[nodiscard]] Task<void> endSession(bool forget);
  [[nodiscard]] Task<void> signOutApp(bool sessionEnded = false);
  // Signs out and continues with the first remembered account; true when one was taken over.
  [[nodiscard]] Task<bool> signOutAndContinue();
  [[nodiscard]] Task<bool> continueWithNextAccount(std::string name);
  // A viewer window's start on a borrowed session; also the tests' way into a session.
  void beginSession(std::optional<std::string> account);
  // The account under which this device keeps copies of the session (phone-list snapshot, list pictures).
  std::optional<std::string> sessionAccount() const;

  // Hooks into the app shell, installed after construction.
  std::function<void(std::optional<std::string> message)> toHome;
  std::function<void()> toLogin;
  std::optional<std::string> pendingInvite;

  // ---- Support-only mode (app_state_support_only.cpp) ------------------------------------------------------------
  const std::optional<api::ApiSuspension>& suspension() const { return suspension_; }
  bool supportOnly() const { return suspension_.has_value(); }
  // Reads the account again (entering or leaving the mode through it); true while still suspended.
  [[nodiscard]] Task<bool> recheckSupportOnly();
  void enterSupportOnly(api::ApiSuspension suspension, std::optional<std::string> account = std::nullopt);
  void leaveSupportOnly();
  // The end of a session takes the screen away; the kept record stays.
  void leaveSupportOnlyScreen();
  SuspensionRecord& suspensionRecord() { return suspensionRecord_; }

  // ---- Remembered accounts (app_state_accounts.cpp, app_state_card.cpp) ---------------------------------------
  static constexpr std::size_t kMaxAccounts = 5;
  static constexpr std::chrono::hours kTendEvery{72};
  const std::vector<api::ParkedAccount>& others() const { return others_; }
  const std::optional<std::string>& addingFrom() const { return addingFrom_; }
  const std::optional<api::Bytes>& avatar() const { return avatar_; }
  const std::optional<std::string>& avatarEtag() const { return avatarEtag_; }
  // The vault of parked accounts; the main window installs the process-wide one. Not owned.
  void setVault(api::AccountVault& vault) { vault_ = &vault; }
  api::AccountVault& vault() { return *vault_; }
  bool canAddAccount() const { return signedIn_ && others_.size() + 1 < kMaxAccounts; }
  [[nodiscard]] Task<void> switchAccount(std::string id);
  [[nodiscard]] Task<void> beginAddAccount();
  [[nodiscard]] Task<void> cancelAddAccount();
  [[nodiscard]] Task<void> removeOtherAccount(std::string id);
  [[nodiscard]] Task<void> reloadOthers();
  // Refreshes the parked accounts that are due (all of them with `all`), each through a client of its own, and
  // registers `push` (platform, token) for them when given. Runs one at a time.
  using PushRegistration = std::pair<std::string, std::string>;
  [[nodiscard]] Task<void> tendOthers(bool all = false, std::optional<PushRegistration> push = std::nullopt);
  [[nodiscard]] Task<void> registerPushForOthers(std::string platform, std::string token);
  // Ends when the tending run under way (if any) has ended.
  Future<void> tendingIdle() const { return tending_.idle(); }
  // Keeps the signed-in account's card; the profile actions call it after changing the avatar.
  void saveCard();
  [[nodiscard]] Task<void> fetchAvatar();
  AccountCards& cards() { return cards_; }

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

  // ---- Realtime --------------------------------------------------------------------------------------------------
  bool realtimeConnected() const { return realtimeConnected_; }
  bool realtimeRunning() const { return realtime_ != nullptr; }
  // The produced and target frame rates of each phone's latest metrics.
  const std::map<std::string, models::FrameDiagnosis>& frameDiagnoses() const { return frameDiagnoses_; }
  // Where the channel connects (a local double of the service in tests); the configured address by default.
  void setRealtimeOptions(api::RealtimeChannel::Options options) { realtimeOptions_ = std::move(options); }
  // Makes the session's channel and connects it; the session start and support-only mode call it when none runs.
  void startRealtime();
  // Stops listening and disposes the channel; `realtimeConnected` is true again. The session end and dispose.
  [[nodiscard]] Task<void> endRealtime();
  // Applies one account event (delivered one at a time, in order).
  void handleRealtimeEvent(const api::RealtimeEvent& event);
  // Notifications read on another device ({"all": …, "notification_ids": […], "notification_id": …}).
  void readElsewhere(const nlohmann::json& data);
  // A subscription answer's term, renewal price and auto-renew written into a listed phone.
  void applySubscription(const std::string& id, const api::ApiSubscription& subscription);

  // ---- Notifications (their area fills the list; realtime marks rows read) -----------------------------------
  const std::vector<models::AppNotification>& notifications() const { return notifications_; }
  // -1 until the service said how many are unread.
  int unreadBadge() const { return unreadBadge_; }

  // ---- Preferences and local settings ----------------------------------------------------------------------------
  const models::Preferences& preferences() const { return preferences_; }
  bool preferencesKept() const { return preferencesKept_; }
  bool preferencesLoaded() const { return preferencesLoaded_; }
  const std::optional<Instant>& preferencesReadAt() const { return preferencesReadAt_; }
  int pendingPreferenceSaves() const { return pendingPreferenceSaves_; }
  // Ends when every preference save asked for so far has ended; never fails.
  Future<void> preferenceSaves() const { return preferenceSaves_.idle(); }
  // The one load of this session; started on first call.
  Future<void> ensurePreferences();
  [[nodiscard]] Task<void> loadPreferences();
  // On return to the foreground: reads again when the last read is 60 s old or older and nothing is being saved.
  [[nodiscard]] Task<void> refreshPreferences();
  // Changes the preferences at once and saves them after the saves asked for earlier; fails when the service
  // refused (the previous preferences are back then). Without the service's route the change stays local.
  [[nodiscard]] Task<void> updatePreferences(std::function<void(models::Preferences&)> change);

  models::ThemeChoice theme() const { return theme_; }
  void setTheme(models::ThemeChoice choice);
  bool developerUnlocked() const { return developerUnlocked_; }
  void setDeveloperUnlocked(bool on);
  // Reads the settings this computer keeps (once, at start).
  [[nodiscard]] Task<void> loadLocalFlags();
  // Kept phone groups per account, hidden renewal reminders, the full-screen choice and manual stream qualities.
  const std::map<std::string, std::vector<models::DeviceGroup>>& groupCache() const { return groupCache_; }
  const std::map<std::string, StreamQualityChoice>& manualQuality() const { return manualQuality_; }
  FeatureFlags& flags();

  // ---- Releases and updates --------------------------------------------------------------------------------------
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

 private:
  // Client callbacks.
  void onSessionLost() override;
  void onSessionChanged() override;
  void onUpdateRequired(const api::ApiException& error) override;
  void onEmailNotVerified() override;
  void onSuspended(const api::ApiSuspension& suspension, const std::optional<std::string>& accountId) override;
  void onArrived(const std::optional<std::string>& accountId) override;

  // Session.
  [[nodiscard]] Task<void> loseSession();
  [[nodiscard]] Task<void> bootstrap();
  void startBootstrap(std::string area);
  [[nodiscard]] Task<void> bootstrapLogged(std::string area);
  [[nodiscard]] Task<void> afterFirstLoad(std::uint64_t generation);
  [[nodiscard]] Task<void> applyAccount(api::ApiAccount account);
  [[nodiscard]] Task<std::optional<api::LoginRequiresTwoFactor>> enterUnlessChallenged(api::LoginResult result);
  [[nodiscard]] Task<void> logoutWithin(std::string area);
  // The push token registered for this session; the notifications area holds it.
  std::optional<std::string> heldPushToken() const { return std::nullopt; }
  std::optional<std::string> tokensAccount() const;

  // Support-only mode.
  [[nodiscard]] Task<void> bootstrapSupportOnly();
  [[nodiscard]] Task<void> settleSupportOnly();

  // Remembered accounts.
  [[nodiscard]] Task<bool> parkCurrent();
  [[nodiscard]] Task<bool> resume(api::ParkedAccount parked);
  void forgetIdentity();
  Future<void> forgetKept(const std::string& account);
  void tendOthersSoon();
  [[nodiscard]] Task<void> tendSoon();
  [[nodiscard]] Task<void> tendRun(bool all, std::optional<PushRegistration> push, Completer<void> done);
  [[nodiscard]] Task<void> tendOne(api::ParkedAccount entry, std::optional<PushRegistration> push);
  // A client of its own for a parked account, over an in-memory token store.
  std::unique_ptr<api::CloudPhoneApi> clientFor();
  [[nodiscard]] Task<void> tellSignedOut(api::ParkedAccount entry);
  [[nodiscard]] Task<void> writeCard(std::string account);
  [[nodiscard]] Task<bool> showCard(std::optional<std::string> account);
  [[nodiscard]] Task<void> dropCard(std::string account);

  // Phone list.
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

  // Realtime.
  void handleSupportOnlyEvent(const api::RealtimeEvent& event);
  void onRealtimeEvent(const api::DeviceStateEvent& event);
  void onRealtimeEvent(const api::DeviceProgressEvent& event);
  void onRealtimeEvent(const api::DeviceMetricsEvent& event);
  void onRealtimeEvent(const api::NotificationEvent& event);
  void onRealtimeEvent(const api::BillingEvent& event);
  void onRealtimeEvent(const api::UnknownEvent& event);
  void syncSoon(const std::string& id, bool handedOver = false);
  void reloadDevicesSoon();
  [[nodiscard]] Task<void> handleSessionRevoked();

  // Preferences and releases.
  [[nodiscard]] Task<void> savePreferences(std::function<void(models::Preferences&)> change,
                                           std::uint64_t generation);
  [[nodiscard]] Task<void> loadUpdateFlags();
  [[nodiscard]] Task<void> fetchUpdateQuietly();
  [[nodiscard]] Task<bool> runDownload(models::AppRelease release, std::string address);
  void armReleaseTimer();

  // Steps of areas that are not built yet; each does nothing until its area lands (app_state_area_hooks.cpp).
  void loadWalletSoon();                                                  // wallet and payment methods
  void loadInvitationsSoon();                                             // sharing: invitations
  void loadOwnershipOffersSoon();                                         // sharing: ownership offers
  void dropOutgoingOffer(const std::string& phoneId);                     // sharing: outgoing ownership offers
  void loadSupportTicketsSoon();                                          // support conversations
  void loadNotificationsSoon();                                           // notifications: the list
  void settledBy(const std::string& kind, const nlohmann::json& payload);  // notifications made moot
  void resolveRenewal(const std::string& phoneId);                        // renewal notifications
  void clearTray();                                                       // push tray, by the current state
  void clearWholeTray();                                                  // push tray, every entry
  void rememberGroups();                                                  // phone groups
  void broadcastTheme(const std::string& name);                           // viewer windows
  void loadOpenTimes();                                                   // streaming: open-time statistics

  api::CloudPhoneApi* api_;
  std::uint64_t sessionGeneration_ = 0;
  bool disposed_ = false;
  bool updateRequired_ = false;

  std::string accountName_;
  std::string accountEmail_;
  std::optional<std::int64_t> accountNumber_;
  bool hasPassword_ = true;
  bool twoFactorEnabled_ = false;
  bool emailTwoFactorEnabled_ = false;
  bool emailVerified_ = true;
  bool dateOfBirthRequired_ = false;
  std::int64_t passkeyCount_ = 0;
  bool signedIn_ = false;
  bool accountLoaded_ = false;
  std::optional<std::string> accountId_;

  std::optional<api::ApiSuspension> suspension_;
  SuspensionRecord suspensionRecord_;

  SerialChain tending_{"accounts"};
  api::AccountVault ownVault_;
  api::AccountVault* vault_ = &ownVault_;
  std::vector<api::ParkedAccount> others_;
  std::optional<std::string> addingFrom_;
  std::optional<api::Bytes> avatar_;
  std::optional<std::string> avatarEtag_;
  bool avatarFetching_ = false;
  std::optional<std::string> avatarShownEtag_;
  AccountCards cards_;
  std::unique_ptr<api::SessionCallbacks> parkedCallbacks_;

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

  // Phone actions.
  void watchProvisioning(const std::string& id, std::function<void()> onReady);
  using PowerCall = Task<nlohmann::json> (api::CloudPhoneApi::*)(std::string);
  [[nodiscard]] Task<void> powerStep(std::string id, models::DeviceStatus shown, PowerCall call);
  void stopProvisionWatch(const std::string& id);
  // A failed set-up as the realtime event tells it; a removed phone leaves the list at once.
  void recordProvisionFailure(const std::string& phoneId, std::string name, bool removed);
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
  bool tourSeen_ = false;
  std::optional<bool> fullscreenPhone_;
  std::map<std::string, int> fingerprintChanges_;
  std::shared_ptr<const api::PasskeyAuthenticator> passkeys_;

  DeviceListStore deviceListStore_;

  bool realtimeConnected_ = true;
  std::unique_ptr<api::RealtimeChannel> realtime_;
  ScopedConnection realtimeSubscription_;
  std::optional<api::RealtimeChannel::Options> realtimeOptions_;
  std::map<std::string, models::FrameDiagnosis> frameDiagnoses_;

  std::vector<models::AppNotification> notifications_;
  int unreadBadge_ = -1;

  models::Preferences preferences_;
  bool preferencesKept_ = true;
  std::optional<Future<void>> preferencesLoad_;
  bool preferencesLoaded_ = false;
  std::optional<Instant> preferencesReadAt_;
  models::ThemeChoice theme_ = models::ThemeChoice::dark;
  int pendingPreferenceSaves_ = 0;  // before the chain: a save unwinding as the chain goes still counts down
  SerialChain preferenceSaves_{"preferences"};
  bool developerUnlocked_ = false;
  std::map<std::string, std::vector<models::DeviceGroup>> groupCache_;
  std::map<std::string, StreamQualityChoice> manualQuality_;
  std::unique_ptr<FeatureFlags> flags_;
  ScopedConnection flagsListening_;

  std::optional<models::AppRelease> release_;
  bool checkingUpdate_ = false;
  std::optional<models::UpdateCheck> lastUpdateCheck_;
  bool autoUpdate_ = true;
  std::optional<std::string> downloadedVersion_;
  std::optional<double> downloadProgress_;
  bool restarting_ = false;
  Timer releaseTimer_;
  std::optional<Future<bool>> updateDownload_;
  std::shared_ptr<DesktopUpdater> updater_ = std::make_shared<NoDesktopUpdater>();

  AliveGuard alive_;
};

}  // namespace zelvo
