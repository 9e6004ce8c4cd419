// The app state itself: construction, notification, the session generation, the client callbacks and dispose.
#include "core/state/app_state.h"

#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

AppState::AppState(api::CloudPhoneApi& api) : api_(&api) {
  // Until the service's catalogue arrives the built-in one serves.
  api_->setCallbacks(this);
}

AppState::~AppState() {
  dispose();
  // The client outlives us; it must not call into a freed state.
  api_->setCallbacks(nullptr);
}

void AppState::notifyListeners() {
  if (!disposed_) Listenable::notifyListeners();
}

void AppState::dispose() {
  if (disposed_) return;
  // Steps of areas built later join here: the viewer's picture-wait timer, the warm phone ("the store is going"),
  // the checkout reads, provisioning and transfer timers.
  flags().dispose();
  releaseTimer_.cancel();
  disposed_ = true;
  // The channel's own teardown closes the socket and calls nothing back.
  realtimeSubscription_ = ScopedConnection();
  realtime_.reset();
  detailQueue_.clear();
  provisionTimers_.clear();
  pictureWaitTimer_.cancel();
}

void AppState::beginSession(std::optional<std::string> account) {
  signedIn_ = true;
  accountId_ = std::move(account);
}

std::optional<std::string> AppState::tokensAccount() const {
  const std::optional<api::AuthTokens>& tokens = api_->currentTokens();
  return tokens ? tokens->accountId : std::nullopt;
}

std::optional<std::string> AppState::sessionAccount() const {
  std::optional<std::string> account = tokensAccount();
  if (!account || (accountId_ && *accountId_ != *account)) return std::nullopt;
  return account;
}

bool AppState::stillCurrent(std::uint64_t generation) const {
  return signedIn_ && !disposed_ && generation == sessionGeneration_;
}

bool AppState::borrowedSession() const {
  const std::optional<api::AuthTokens>& tokens = api_->currentTokens();
  return tokens && tokens->refreshToken.empty();
}

void AppState::onSessionLost() { spawn("sign-out", "session lost", loseSession(), alive_.token()); }

void AppState::onSessionChanged() { spawn("sign-out", "session changed", loseSession(), alive_.token()); }

void AppState::onEmailNotVerified() {
  if (!emailVerified_) return;
  emailVerified_ = false;
  notifyListeners();
}

void AppState::onSuspended(const api::ApiSuspension& suspension, const std::optional<std::string>& accountId) {
  enterSupportOnly(suspension, accountId);
}

void AppState::onArrived(const std::optional<std::string>& accountId) {
  if (!suspension_ || disposed_) return;
  const std::optional<std::string> ours = accountId_ ? accountId_ : tokensAccount();
  if (accountId && ours && *accountId != *ours) return;
  leaveSupportOnly();
}

Task<void> AppState::loseSession() {
  if (!signedIn_ || disposed_) co_return;
  if (borrowedSession()) {
    // A viewer window's session belongs to the main window: only stop using it.
    signedIn_ = false;
    notifyListeners();
    co_return;
  }
  const std::string name = displayName();
  if (accountId_) {
    const std::string account = *accountId_;
    co_await dropCard(account);
    suspensionRecord_.remember(account, std::nullopt);
  }
  co_await forgetDeviceList();
  // The client has dropped the session itself.
  co_await endSession(false);
  const bool continued = co_await continueWithNextAccount(name);
  if (continued) co_return;
  leaveSupportOnlyScreen();
  if (toLogin) toLogin();
}

}  // namespace zelvo
