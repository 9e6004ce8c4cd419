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
#include "core/api/dto/sign_in_views.h"
#include "core/api/realtime/realtime_channel.h"
#include "core/api/session_callbacks.h"
#include "core/desktop/desktop_updater.h"
#include "core/models/app_notification.h"
#include "core/models/app_release.h"
#include "core/models/cloud_phone.h"
#include "core/models/phone_condition.h"
#include "core/models/plan.h"
#include "core/models/preferences.h"
#include "core/models/region.h"
#include "core/models/stream_quality_choice.h"
#include "core/state/account_cards.h"
#include "core/state/device_list_store.h"
#include "core/state/feature_flags.h"
#include "core/state/phone_merge.h"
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

  // ---- Catalogue (the catalogue loader fills these) --------------------------------------------------------------
  const std::vector<models::Plan>& plans() const { return plans_; }
  const std::vector<models::Region>& regions() const { return regions_; }
  bool catalogueLoaded() const { return catalogueLoaded_; }
  bool catalogueAwaited() const { return catalogueLoading_ || catalogueFailed_; }
  bool viewerSeeded() const { return viewerSeeded_; }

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
  // Phones whose fingerprint permission changed, with how often since the viewer last looked.
  const std::map<std::string, int>& fingerprintChanges() const { return fingerprintChanges_; }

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
  const std::set<std::string>& hiddenRenewals() const { return hiddenRenewals_; }
  const std::optional<bool>& fullscreenPhone() const { return fullscreenPhone_; }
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
  // The viewer support waits here for the first picture of a phone being opened.
  [[nodiscard]] Task<void> viewerPictureWait();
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
  CatalogueLookup catalogue() const { return {plans_, regions_, catalogueLoaded_, catalogueAwaited()}; }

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
  void recordProvisionFailure(const std::string& phoneId, std::string name, bool removed);  // phone actions
  void cancelProvisionPoll(const std::string& phoneId);                   // phone actions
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

  std::vector<models::Plan> plans_;
  std::vector<models::Region> regions_;
  bool catalogueLoaded_ = false;
  bool catalogueLoading_ = false;
  bool catalogueFailed_ = false;
  bool viewerSeeded_ = false;

  DeviceListStore deviceListStore_;

  bool realtimeConnected_ = true;
  std::unique_ptr<api::RealtimeChannel> realtime_;
  ScopedConnection realtimeSubscription_;
  std::optional<api::RealtimeChannel::Options> realtimeOptions_;
  std::map<std::string, models::FrameDiagnosis> frameDiagnoses_;

  std::vector<models::AppNotification> notifications_;
  int unreadBadge_ = -1;
  std::map<std::string, int> fingerprintChanges_;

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
  std::set<std::string> hiddenRenewals_;
  std::optional<bool> fullscreenPhone_;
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
