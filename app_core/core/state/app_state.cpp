// The app state itself: construction, notification, the session generation, the client callbacks and dispose.
#include "core/state/app_state.h"

#include "core/api/cloud_phone_api.h"
#include "core/state/app_state_warmup_view.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

AppState::AppState(api::CloudPhoneApi& api, Clock& clock) : api_(&api), localStore_(api.localStore()), scope_(clock) {
  // Until the service's catalogue arrives the built-in one serves.
  api_->setCallbacks(this);
  catalogue_.walletLoad = [this] { return wallet_.loadWallet(); };
  followPhonesForGroups();
  filesFollow_ = phones_.forgotten().listen([this](const PhoneForgotten& gone) {
    files_.forgetPhone(gone.id);
    notifications_.forgetPhone(gone.id);
  });
  sharingFollow_ = phones_.forgotten().listen([this](const PhoneForgotten& gone) { sharing_.forgetPhone(gone.id); });
  sessionFollows_.push_back(
      scope_.started().listen([this](const SessionStarted&) { notify(SessionChanged::Topic::signedIn); }));
  sessionFollows_.push_back(
      scope_.ended().listen([this](const SessionEnded&) { notify(SessionChanged::Topic::signedIn); }));
}

AppState::~AppState() {
  dispose();
  // Flows still waiting unwind now, while every store they may touch is still there.
  scope_.close();
  // The client outlives us; it must not call into a freed state.
  api_->setCallbacks(nullptr);
}

void AppState::notify(SessionChanged::Topic topic) {
  if (!scope_.disposed()) sessionChanges_.emit(SessionChanged{topic});
}

void AppState::openLater(api::AppLinkTarget target) {
  pendingLink = std::move(target);
  notify(SessionChanged::Topic::link);
}

std::optional<api::AppLinkTarget> AppState::takePendingLink() {
  std::optional<api::AppLinkTarget> taken = std::exchange(pendingLink, std::nullopt);
  if (taken) notify(SessionChanged::Topic::link);
  return taken;
}

void AppState::inviteLater(std::string code) {
  pendingInvite = std::move(code);
  notify(SessionChanged::Topic::link);
}

void AppState::dispose() {
  if (scope_.disposed()) return;
  if (warmups_) warmups_->closeAll("the store is going");
  // Steps of areas built later join here: the viewer's picture-wait timer, provisioning and transfer timers.
  preferences_.dispose();
  releases_.dispose();
  scope_.dispose();
  // The channel's own teardown closes the socket and calls nothing back.
  realtimeSubscription_ = ScopedConnection();
  realtime_.reset();
  phones_.dispose();
  wallet_.dispose();
  files_.dispose();
  viewerSupport_.dispose();
}

void AppState::reloadWallet() {
  if (wallet_.walletOffered()) wallet_.loadWalletSoon();
}

// A renewal settles the phone's renewal notices.
void AppState::resolveRenewal(const std::string& phoneId) { notifications_.resolveRenewal(phoneId); }

std::optional<std::string> AppState::savedCardAccount() const {
  const std::optional<std::string>& id = account_.accountId();
  return id ? id : tokensAccount();
}

void AppState::beginSession(std::optional<std::string> account) {
  scope_.begin();
  account_.setAccountId(std::move(account));
}

void AppState::incidentsDue(bool force) {
  if (!scope_.disposed()) scope_.spawn("learn", "incidents", learn_.loadIncidents(force));
}

std::optional<std::string> AppState::tokensAccount() const {
  const std::optional<api::AuthTokens>& tokens = api_->currentTokens();
  return tokens ? tokens->accountId : std::nullopt;
}

std::optional<std::string> AppState::sessionAccount() const {
  std::optional<std::string> account = tokensAccount();
  const std::optional<std::string>& id = account_.accountId();
  if (!account || (id && *id != *account)) return std::nullopt;
  return account;
}

bool AppState::borrowedSession() const {
  const std::optional<api::AuthTokens>& tokens = api_->currentTokens();
  return tokens && tokens->refreshToken.empty();
}

void AppState::onUpdateRequired(const api::ApiException& error) { releases_.updateRequiredBy(error); }

void AppState::onSessionLost() { scope_.spawn("sign-out", "session lost", loseSession()); }

void AppState::onSessionChanged() { scope_.spawn("sign-out", "session changed", loseSession()); }

void AppState::onEmailNotVerified() { account_.markEmailNotVerified(); }

void AppState::onSuspended(const api::ApiSuspension& suspension, const std::optional<std::string>& accountId) {
  enterSupportOnly(suspension, accountId);
}

void AppState::onArrived(const std::optional<std::string>& accountId) {
  if (!suspension_ || scope_.disposed()) return;
  const std::optional<std::string> ours = account_.accountId() ? account_.accountId() : tokensAccount();
  if (accountId && ours && *accountId != *ours) return;
  leaveSupportOnly();
}

Task<void> AppState::loseSession() {
  if (!scope_.signedIn() || scope_.disposed()) co_return;
  if (borrowedSession()) {
    // A viewer window's session belongs to the main window: only stop using it.
    scope_.leave();
    notify(SessionChanged::Topic::signedIn);
    co_return;
  }
  const std::string name = account_.displayName();
  if (const std::optional<std::string> id = account_.accountId()) {
    const std::string account = *id;
    co_await account_.dropCard(account);
    suspensionRecord_.remember(account, std::nullopt);
  }
  co_await phones_.forgetDeviceList();
  // The client has dropped the session itself.
  co_await endSession(false);
  const bool continued = co_await continueWithNextAccount(name);
  if (continued) co_return;
  leaveSupportOnlyScreen();
  if (toLogin) toLogin();
}

}  // namespace zelvo
