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
#include "core/api/cloud_phone_api_fwd.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/local_store.h"
#include "core/api/passkey_authenticator.h"
#include "core/api/realtime/realtime_channel.h"
#include "core/api/session_callbacks.h"
#include "core/desktop/desktop_updater.h"
#include "core/devices/list_choices.h"
#include "core/models/app_notification.h"
#include "core/models/app_release.h"
#include "core/models/cloud_phone.h"
#include "core/models/phone_condition.h"
#include "core/models/plan.h"
#include "core/models/preferences.h"
#include "core/models/region.h"
#include "core/models/restart_schedule.h"
#include "core/models/stream_quality_choice.h"
#include "core/state/account_store.h"
#include "core/state/catalogue_store.h"
#include "core/state/client_roles.h"
#include "core/state/feature_flags.h"
#include "core/state/files_store.h"
#include "core/state/groups_store.h"
#include "core/state/learn_store.h"
#include "core/state/phones_store.h"
#include "core/state/preferences_store.h"
#include "core/state/proxies_store.h"
#include "core/state/session_changed.h"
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
#include "core/util/local_time.h"

namespace zelvo {

class PhoneWarmups;

// The root of a window process's state: it holds the session scope (generation, life, the session's start and end)
// and owns one store per area, handing them out (`account()`, `phones()`, `viewerSupport()`, …); each store
// publishes its own typed notices. The session flows, support-only mode and the realtime channel are its own still,
// told as `SessionChanged` notices. Answers that arrive after the session they belong to ended
// (sessionGeneration), after sign-out or after dispose are dropped.
class AppState : private api::SessionCallbacks,
                 private AccountHost,
                 private PhonesHost,
                 private WalletHost,
                 private RenewalsHost {
 public:
  // Every store reads and waits on `clock`; the client's own clock should be the same one.
  AppState(api::CloudPhoneApi& api, Clock& clock);
  ~AppState() override;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The session's own changes; nothing after dispose.
  EventStream<SessionChanged>& sessionChanges() { return sessionChanges_; }
  void dispose();

  api::CloudPhoneApi& api() { return *api_; }
  // The clock of this app state and every store in it.
  Clock& clock() const { return scope_.clock(); }
  bool disposed() const { return scope_.disposed(); }
  std::uint64_t sessionGeneration() const { return scope_.generation(); }
  // The session's generation, life and start and end notices, shared by every area store.
  SessionScope& scope() { return scope_; }
  // "<area>: <what>" of the background work this state started that has not ended yet, its warm-ups' too.
  std::vector<std::string> pendingWork() const;

  // ---- Session (app_state_session.cpp) ---------------------------------------------------------------------------
  bool signedIn() const { return scope_.signedIn(); }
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
  [[nodiscard]] Task<void> enterSignedIn() override;

  // The stored session, else the first remembered account; true when a session is now active.
  [[nodiscard]] Task<bool> tryRestore();
  [[nodiscard]] Task<void> retryFirstLoad();
  // Ends the session: raises the generation first, so every load that started earlier drops its answer. With
  // `forget` (a sign-out of this account) its card, kept suspension and stored lists go and the client signs out.
  [[nodiscard]] Task<void> endSession(bool forget) override;
  [[nodiscard]] Task<void> signOutApp(bool sessionEnded = false) override;
  // Signs out and continues with the first remembered account; true when one was taken over.
  [[nodiscard]] Task<bool> signOutAndContinue() override;
  [[nodiscard]] Task<bool> continueWithNextAccount(std::string name);
  // A viewer window's start on a borrowed session; also the tests' way into a session.
  void beginSession(std::optional<std::string> account);
  // The account under which this device keeps copies of the session (phone-list snapshot, list pictures).
  std::optional<std::string> sessionAccount() const override;

  // Hooks into the app shell, installed after construction.
  std::function<void(std::optional<std::string> message)> toHome;
  std::function<void()> toLogin;
  std::optional<std::string> pendingInvite;
  // Keeps `code` as the pending invitation and tells the session's listeners.
  void inviteLater(std::string code);
  // A link to open once the shell shows and someone is signed in; the shell (or the support-only screen) takes it.
  std::optional<api::AppLinkTarget> pendingLink;
  // Keeps `target` as the pending link and tells the session's listeners.
  void openLater(api::AppLinkTarget target);
  // Takes the pending link (none when there is none) and tells the session's listeners.
  std::optional<api::AppLinkTarget> takePendingLink();

  // ---- Support-only mode (app_state_support_only.cpp) ------------------------------------------------------------
  const std::optional<api::ApiSuspension>& suspension() const { return suspension_; }
  bool supportOnly() const override { return suspension_.has_value(); }
  // Reads the account again (entering or leaving the mode through it); true while still suspended.
  [[nodiscard]] Task<bool> recheckSupportOnly();
  void enterSupportOnly(api::ApiSuspension suspension, std::optional<std::string> account = std::nullopt);
  void leaveSupportOnly();
  // The end of a session takes the screen away; the kept record stays.
  void leaveSupportOnlyScreen() override;
  SuspensionRecord& suspensionRecord() { return suspensionRecord_; }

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
  AccountStore& account() { return account_; }
  const AccountStore& account() const { return account_; }
  ReleasesStore& releases() { return releases_; }
  PreferencesStore& preferences() { return preferences_; }
  CatalogueStore& catalogue() { return catalogue_; }
  PhonesStore& phones() { return phones_; }
  // The phone list's saved sort and layout, shared by every list screen over this state.
  devices::ListChoices& listChoices() { return listChoices_; }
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
  // The session start's catalogue load: its failure is logged, never the session's.
  [[nodiscard]] Task<void> loadCatalogueApart();
  [[nodiscard]] Task<void> afterFirstLoad(std::uint64_t generation);
  [[nodiscard]] Task<std::optional<api::LoginRequiresTwoFactor>> enterUnlessChallenged(api::LoginResult result);
  [[nodiscard]] Task<void> logoutWithin(std::string area);
  // The push token this computer was handed; a sign-out tells the service to stop pushing to it.
  std::optional<std::string> heldPushToken() const override { return notifications_.heldPushToken(); }
  std::optional<std::string> tokensAccount() const;

  // Support-only mode.
  [[nodiscard]] Task<void> bootstrapSupportOnly();
  [[nodiscard]] Task<void> settleSupportOnly();

  // What the account asks of the session (app_state_hosts.cpp).
  const std::optional<std::string>& accountId() const override { return account_.accountId(); }
  void accountKnown(const std::string& id) override;
  void accountTagged() override;
  void accountRead(std::optional<api::ApiSuspension> suspension) override;
  [[nodiscard]] Task<void> sessionResumed(std::string accountId) override;
  void goHome(std::string message) override;
  Future<void> forgetKept(const std::string& account) override;
  void forgetRemoved(const std::string& account) override;
  void identityForgotten() override;

  void notify(SessionChanged::Topic topic);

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
  api::LocalStore localStore_;  // the client's
  SessionScope scope_;
  ClientRoles roles_{*api_};
  LocalSettings local_;
  RealtimeStreams realtimeStreams_;
  ReleasesStore releases_{scope_, localStore_, roles_};
  PreferencesStore preferences_{scope_, localStore_, roles_, local_};
  LearnStore learn_{scope_, roles_};
  ProxiesStore proxies_{scope_, localStore_, roles_};

  EventStream<SessionChanged> sessionChanges_;
  std::vector<ScopedConnection> sessionFollows_;
  AccountStore account_{scope_, *api_, *this};

  std::optional<api::ApiSuspension> suspension_;
  SuspensionRecord suspensionRecord_{localStore_};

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
  ViewerSupportStore viewerSupport_{scope_, localStore_, roles_, viewerView_, preferences_, local_, realtimeStreams_};

  CatalogueStore catalogue_{scope_, roles_, viewerSupport_};
  PhonesStore phones_{scope_, *api_, *this, catalogue_, local_, realtimeStreams_};
  devices::ListChoices listChoices_;
  WalletStore wallet_{scope_, localStore_, roles_, *this, realtimeStreams_};
  RenewalsStore renewals_{scope_, roles_, *this, phones_, catalogue_};

  // The groups' and the warm-up's view of this session (app_state_hosts.cpp).
  class GroupsView final : public GroupsHost {
   public:
    explicit GroupsView(AppState& state) : state_(state) {}
    const std::optional<std::string>& accountId() const override { return state_.account_.accountId(); }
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
    const std::optional<std::string>& accountId() const override { return state_.account_.accountId(); }
    bool othersRemembered() const override { return !state_.account_.others().empty(); }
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
