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
#include "core/api/app_links.h"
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
#include "core/state/catalogue_store.h"
#include "core/state/client_roles.h"
#include "core/state/feature_flags.h"
#include "core/state/files_store.h"
#include "core/state/groups_store.h"
#include "core/state/learn_store.h"
#include "core/state/phones_store.h"
#include "core/state/preferences_store.h"
#include "core/state/proxies_store.h"
#include "core/state/session_scope.h"
#include "core/state/sharing_store.h"
#include "core/state/suspension_record.h"
#include "core/state/viewer_support_store.h"
#include "core/state/wallet_store.h"
#include "core/state/warmup_host.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"
#include "core/util/listenable.h"
#include "core/util/local_time.h"

namespace zelvo {

class PhoneWarmups;

// The root of a window process's state: it holds the session scope (generation, life, the session's start and end)
// and owns one store per area, handing them out (`phones()`, `catalogue()`, …); each store publishes its own typed
// notices. The session and accounts, support-only mode and the realtime channel are its own still,
// told to listeners of the state itself. Answers that arrive after the session they belong to ended
// (sessionGeneration), after sign-out or after dispose are dropped.
class AppState : public Listenable,
                 private api::SessionCallbacks,
                 private PhonesHost,
                 private WalletHost,
                 private RenewalsHost {
 public:
  explicit AppState(api::CloudPhoneApi& api);
  ~AppState() override;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Tells every listener at once; nothing after dispose.
  void notifyListeners();
  void dispose();

  api::CloudPhoneApi& api() { return *api_; }
  bool disposed() const { return scope_.disposed(); }
  std::uint64_t sessionGeneration() const { return scope_.generation(); }
  // The session's generation, life and start and end notices, shared by every area store.
  SessionScope& scope() { return scope_; }

  // ---- Session (app_state_session.cpp) ---------------------------------------------------------------------------
  bool signedIn() const { return scope_.signedIn(); }
  const std::optional<std::string>& accountId() const override { return accountId_; }
  const std::string& accountName() const { return accountName_; }
  const std::string& accountEmail() const { return accountEmail_; }
  std::optional<std::int64_t> accountNumber() const { return accountNumber_; }
  bool hasPassword() const { return hasPassword_; }
  bool twoFactorEnabled() const { return twoFactorEnabled_; }
  bool emailTwoFactorEnabled() const { return emailTwoFactorEnabled_; }
  bool emailVerified() const { return emailVerified_; }
  bool dateOfBirthRequired() const { return dateOfBirthRequired_; }
  std::int64_t passkeyCount() const { return passkeyCount_; }
  // The passkey list last read in this session, or none; a screen may put its own copy back (no notice).
  const std::optional<std::vector<api::ApiPasskey>>& passkeys() const { return passkeyList_; }
  void keepPasskeys(std::optional<std::vector<api::ApiPasskey>> list) { passkeyList_ = std::move(list); }
  bool accountLoaded() const { return accountLoaded_; }
  bool identityLoading() const;
  bool accountLoading() const { return scope_.signedIn() && !accountLoaded_; }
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
  // Confirms the account's address with an e-mailed code ("already_verified" counts as done) and marks it verified.
  [[nodiscard]] Task<void> verifyEmail(std::string code);
  // Asks for a new confirmation code; "already_verified" marks the address verified instead of failing.
  [[nodiscard]] Task<void> resendEmailVerification();
  // The start of a session after any sign-in (the device-login approval ends here too).
  [[nodiscard]] Task<void> enterSignedIn();

  // ---- Profile and security of the account (app_state_profile.cpp, app_state_security.cpp) ----------------------
  // Each is one service call, then a small change of the account fields and one notice; a failure reaches the
  // caller and changes nothing, except where said.
  [[nodiscard]] Task<void> setDateOfBirth(CivilTime date);
  // True when the service took the trimmed name; false when it has no name route and the name is kept here only.
  [[nodiscard]] Task<bool> updateProfileName(std::string name);
  // Bytes of no known image type fail with "unsupported_image" before anything is sent.
  [[nodiscard]] Task<void> uploadAvatar(api::Bytes bytes, std::string fileName);
  [[nodiscard]] Task<void> removeAvatar();
  [[nodiscard]] Task<void> beginEmailChange(std::string newEmail, std::string password, std::optional<std::string> code,
                                            std::optional<std::string> currentEmailCode);
  [[nodiscard]] Task<void> confirmEmailChange(std::string code);
  // None when the service has no passkey route.
  [[nodiscard]] Task<std::optional<std::vector<api::ApiPasskey>>> loadPasskeys();
  [[nodiscard]] Task<void> removePasskey(std::string id);
  [[nodiscard]] Task<api::TwoFactorSetup> beginTwoFactorSetup();
  [[nodiscard]] Task<void> enableTwoFactor(std::string code);
  [[nodiscard]] Task<void> disableTwoFactor(std::string code);
  [[nodiscard]] Task<void> sendEmailTwoFactorCode();
  [[nodiscard]] Task<void> enableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<void> disableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<void> changePassword(std::string current, std::string next);
  [[nodiscard]] Task<std::vector<api::ApiAccountSession>> loadSessions();
  [[nodiscard]] Task<void> revokeSession(std::string id);
  // How many other sessions ended.
  [[nodiscard]] Task<std::int64_t> revokeOtherSessions();
  // Ends every other session, then signs this computer out; true when another remembered account took over.
  [[nodiscard]] Task<bool> signOutEverywhere();
  // This computer asks to be signed in by approval from the phone app.
  [[nodiscard]] Task<api::ApiDeviceLoginStart> startDeviceLogin();
  // Enters the session once the request was approved.
  [[nodiscard]] Task<api::DeviceLoginStatus> pollDeviceLogin(api::ApiDeviceLoginStart start);
  // Another computer's request, seen from this signed-in one.
  [[nodiscard]] Task<api::ApiDeviceLoginRequest> deviceLoginRequest(std::string id);
  [[nodiscard]] Task<void> approveDeviceLogin(std::string id, std::string userCode);
  [[nodiscard]] Task<void> denyDeviceLogin(std::string id);
  // Signs out here only once the service accepted the deletion; a refusal leaves the session as it was.
  [[nodiscard]] Task<api::ApiAccountDeletion> deleteAccount(std::optional<std::string> code,
                                                            std::optional<std::string> password);
  // "deletion_not_scheduled" reads the account again instead of failing; home once the account is usable.
  [[nodiscard]] Task<void> cancelAccountDeletion(std::optional<std::string> code, std::optional<std::string> password);
  // The name this computer gives itself when it asks to be signed in.
  static std::string deviceLoginName(std::string_view hostName);
  // Under the exact test-mode value a development authenticator for `email`; else the one that always refuses.
  static std::shared_ptr<const api::PasskeyAuthenticator> defaultPasskeyAuthenticator(std::string email);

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
  std::optional<std::string> sessionAccount() const override;

  // Hooks into the app shell, installed after construction.
  std::function<void(std::optional<std::string> message)> toHome;
  std::function<void()> toLogin;
  std::optional<std::string> pendingInvite;
  // A link to open once the shell shows and someone is signed in; the shell (or the support-only screen) takes it.
  std::optional<api::AppLinkTarget> pendingLink;
  // Keeps `target` as the pending link and tells the listeners.
  void openLater(api::AppLinkTarget target);

  // ---- Support-only mode (app_state_support_only.cpp) ------------------------------------------------------------
  const std::optional<api::ApiSuspension>& suspension() const { return suspension_; }
  bool supportOnly() const override { return suspension_.has_value(); }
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
  bool canAddAccount() const { return scope_.signedIn() && others_.size() + 1 < kMaxAccounts; }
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

  // A viewer window's start on the main window's session: the catalogue, the phone list and the preferences.
  [[nodiscard]] Task<void> bootstrapForViewer(bool seeded);

  // ---- Realtime --------------------------------------------------------------------------------------------------
  bool realtimeConnected() const { return realtimeConnected_; }
  bool realtimeRunning() const { return realtime_ != nullptr; }
  // Where the channel connects (a local double of the service in tests); the configured address by default.
  void setRealtimeOptions(api::RealtimeChannel::Options options) { realtimeOptions_ = std::move(options); }
  // Makes the session's channel and connects it; the session start and support-only mode call it when none runs.
  void startRealtime();
  // Stops listening and disposes the channel; `realtimeConnected` is true again. The session end and dispose.
  [[nodiscard]] Task<void> endRealtime();
  // Applies one account event (delivered one at a time, in order).
  void handleRealtimeEvent(const api::RealtimeEvent& event);

  // ---- Area stores -----------------------------------------------------------------------------------------------
  ReleasesStore& releases() { return releases_; }
  PreferencesStore& preferences() { return preferences_; }
  CatalogueStore& catalogue() { return catalogue_; }
  PhonesStore& phones() { return phones_; }
  WalletStore& wallet() { return wallet_; }
  const WalletStore& wallet() const { return wallet_; }
  RenewalsStore& renewals() { return renewals_; }
  LearnStore& learn() { return learn_; }
  GroupsStore& groups() { return groups_; }
  SharingStore& sharing() { return sharing_; }
  const SharingStore& sharing() const { return sharing_; }
  ProxiesStore& proxies() { return proxies_; }
  FilesStore& files() { return files_; }
  NotificationsStore& notifications() { return notifications_; }
  const NotificationsStore& notifications() const { return notifications_; }
  NotificationSettingsStore& notificationSettings() { return notificationSettings_; }
  SupportStore& support() { return support_; }
  const SupportStore& support() const { return support_; }
  ViewerSupportStore& viewerSupport() { return viewerSupport_; }
  const ViewerSupportStore& viewerSupport() const { return viewerSupport_; }
  // The phone warm-up over this app state, made at first use.
  PhoneWarmups& warmups();
  // The session's account events, one stream per kind.
  RealtimeStreams& realtimeStreams() { return realtimeStreams_; }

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
  // The push token this computer was handed; a sign-out tells the service to stop pushing to it.
  std::optional<std::string> heldPushToken() const { return notifications_.heldPushToken(); }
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

  bool borrowedSession() const override;
  void reloadWallet() override;
  std::optional<std::string> savedCardAccount() const override;
  void resolveRenewal(const std::string& phoneId) override;
  void incidentsDue(bool force) override;
  void pendingTransferRead(const std::string& id, const std::optional<api::ApiTransfer>& transfer) override;
  void shareLeft(const std::string& shareId) override;
  [[nodiscard]] Task<void> refreshBeside() override;
  void localNotice(models::AppNotification row) override { notifications_.addLocal(std::move(row)); }
  // Background loads that would compete with a first picture wait on the viewers.
  [[nodiscard]] Task<void> pictureWait() override { return viewerSupport_.pictureWait(); }

  // Realtime.
  [[nodiscard]] Task<void> handleSessionRevoked();


  api::CloudPhoneApi* api_;
  SessionScope scope_;
  ClientRoles roles_{*api_};
  LocalSettings local_;
  RealtimeStreams realtimeStreams_;
  ReleasesStore releases_{scope_, roles_};
  PreferencesStore preferences_{scope_, roles_, local_};
  LearnStore learn_{scope_, roles_};
  ProxiesStore proxies_{scope_, roles_};

  std::string accountName_;
  std::string accountEmail_;
  std::optional<std::int64_t> accountNumber_;
  bool hasPassword_ = true;
  bool twoFactorEnabled_ = false;
  bool emailTwoFactorEnabled_ = false;
  bool emailVerified_ = true;
  bool dateOfBirthRequired_ = false;
  std::int64_t passkeyCount_ = 0;
  std::optional<std::vector<api::ApiPasskey>> passkeyList_;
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

  // What the viewer support lends of the session (app_state_hosts.cpp).
  class ViewerView final : public ViewerSupportHost {
   public:
    explicit ViewerView(AppState& state) : state_(state) {}
    bool supportOnly() const override { return state_.supportOnly(); }
    const models::CloudPhone* deviceOrNull(const std::string& id) const override;
    const std::vector<models::CloudPhone>& devices() const override;
    const std::vector<models::Region>& regions() const override;
    Task<void> updateDeviceStream(std::string phoneId, api::StreamSettingsChange change) override;
    void unlocked(const std::string& phoneId) override;
    std::shared_ptr<const api::PasskeyAuthenticator> defaultPasskeys() const override;

   private:
    AppState& state_;
  };
  ViewerView viewerView_{*this};
  ViewerSupportStore viewerSupport_{scope_, roles_, viewerView_, preferences_, local_, realtimeStreams_};

  CatalogueStore catalogue_{scope_, roles_, viewerSupport_};
  PhonesStore phones_{scope_, *api_, *this, catalogue_, local_, realtimeStreams_};
  WalletStore wallet_{scope_, roles_, *this, realtimeStreams_};
  RenewalsStore renewals_{scope_, roles_, *this, phones_, catalogue_};

  // The groups' and the warm-up's view of this session (app_state_hosts.cpp).
  class GroupsView final : public GroupsHost {
   public:
    explicit GroupsView(AppState& state) : state_(state) {}
    const std::optional<std::string>& accountId() const override { return state_.accountId_; }
    const std::vector<models::CloudPhone>& devices() const override;
    bool devicesAnswered() const override;

   private:
    AppState& state_;
  };
  class WarmupView;
  // Tells the groups of list changes that may change what they show.
  void followPhonesForGroups();

  // What the files lend of the session (app_state_hosts.cpp): the phone list, and the notification list their
  // installs add a row to.
  class FilesView final : public FilesHost {
   public:
    explicit FilesView(AppState& state) : state_(state) {}
    std::optional<std::string> listedPhoneName(const std::string& phoneId) const override;
    void addStorageUsed(const std::string& phoneId, std::int64_t bytes) override;
    void addLocalNotification(models::AppNotification row) override;

   private:
    AppState& state_;
  };
  FilesView filesView_{*this};
  FilesStore files_{scope_, roles_, filesView_};
  ScopedConnection filesFollow_;

  GroupsView groupsView_{*this};
  GroupsStore groups_{scope_, preferences_, groupsView_};
  ScopedConnection groupsFollow_;
  std::size_t groupsSeenPhones_ = 0;
  bool groupsSeenAnswered_ = false;

  // Sharing's view of the phone list and the notifications (app_state_hosts.cpp).
  class SharingView final : public SharingHost {
   public:
    explicit SharingView(AppState& state) : state_(state) {}
    bool supportOnly() const override { return state_.supportOnly(); }
    const models::CloudPhone* deviceOrNull(const std::string& id) const override;
    void setShareCount(const std::string& phoneId, std::int64_t count) override;
    [[nodiscard]] Task<void> loadDevices() override;
    void syncDeviceSoon(const std::string& id, bool handedOver) override;
    void settleNotifications(NotificationMatch match) override;

   private:
    AppState& state_;
  };
  SharingView sharingView_{*this};
  SharingStore sharing_{scope_, roles_, sharingView_, realtimeStreams_};
  ScopedConnection sharingFollow_;

  bool realtimeConnected_ = true;
  std::unique_ptr<api::RealtimeChannel> realtime_;
  ScopedConnection realtimeSubscription_;
  std::optional<api::RealtimeChannel::Options> realtimeOptions_;

  std::vector<ScopedConnection> realtimeFollows_;

  // The notifications' view of this session (app_state_hosts.cpp).
  class NotificationsView final : public NotificationsHost {
   public:
    explicit NotificationsView(AppState& state) : state_(state) {}
    const std::optional<std::string>& accountId() const override { return state_.accountId_; }
    bool othersRemembered() const override { return !state_.others_.empty(); }
    bool remembers(const std::string& accountId) const override;
    Task<void> switchAccount(std::string accountId) override;
    void openLater(api::AppLinkTarget target) override { state_.openLater(std::move(target)); }
    Task<void> openingIdle() override;
    Task<void> registerPushForOthers(std::string platform, std::string token) override;
    const models::CloudPhone* phone(const std::string& id) const override;
    std::optional<std::int64_t> balanceCents() const override { return state_.wallet_.balanceCents(); }

   private:
    AppState& state_;
  };
  NotificationsView notificationsView_{*this};
  NotificationsStore notifications_{scope_, roles_, notificationsView_, realtimeStreams_};
  NotificationSettingsStore notificationSettings_{scope_, roles_};

  // Support's view of this session (app_state_hosts.cpp).
  class SupportView final : public SupportHost {
   public:
    explicit SupportView(AppState& state) : state_(state) {}
    bool supportOnly() const override { return state_.supportOnly(); }
    void ticketOpened(const std::string& ticketId) override;

   private:
    AppState& state_;
  };
  SupportView supportView_{*this};
  SupportStore support_{scope_, roles_, supportView_, realtimeStreams_};

  // Last, so it goes first: a warm phone may still hold what the stores above lend it.
  std::unique_ptr<WarmupView> warmupView_;
  std::unique_ptr<PhoneWarmups> warmups_;

};

}  // namespace zelvo
