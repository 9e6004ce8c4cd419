// The session life cycle: restoring at start, signing in, the start of a session and its first loads, and ending a
// session by sign-out or by a change of account.
#include <algorithm>
#include <exception>

#include "core/api/cloud_phone_api.h"
#include "core/api/local_store.h"
#include "core/desktop/google/google_auth.h"
#include "core/models/date_of_birth.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/failure_text.h"
#include "core/viewer_window/viewer_host.h"

namespace zelvo {

namespace {

// Region latencies wait this long at most for the list pictures to settle.
constexpr auto kPreviewsSettleLimit = std::chrono::seconds(5);

// The first failure of loads that ran together, once all of them have ended.
Task<std::exception_ptr> firstFailureOf(std::vector<Future<void>> loads) {
  std::exception_ptr failure;
  for (Future<void>& load : loads) {
    try {
      co_await load;
    } catch (const Cancelled&) {
      throw;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  co_return failure;
}

}  // namespace

// ---- Signing in ---------------------------------------------------------------------------------------------------

Task<std::optional<api::LoginRequiresTwoFactor>> AppState::signIn(std::string email, std::string password) {
  api::LoginResult result = co_await api_->login(std::move(email), std::move(password));
  co_return co_await enterUnlessChallenged(std::move(result));
}

Task<std::optional<api::LoginRequiresTwoFactor>> AppState::signInWithGoogle(std::string idToken,
                                                                            std::vector<std::string> agreements) {
  api::LoginResult result = co_await api_->loginWithGoogle(std::move(idToken), std::move(agreements));
  co_return co_await enterUnlessChallenged(std::move(result));
}

Task<std::optional<api::LoginRequiresTwoFactor>> AppState::enterUnlessChallenged(api::LoginResult result) {
  if (auto* challenge = std::get_if<api::LoginRequiresTwoFactor>(&result)) co_return *challenge;
  co_await enterSignedIn();
  co_return std::nullopt;
}

Task<void> AppState::verifyTwoFactor(std::string challenge, std::string code) {
  co_await api_->verifyTwoFactor(std::move(challenge), std::move(code));
  co_await enterSignedIn();
}

Task<void> AppState::resendLoginCode(std::string challenge) { co_await api_->sendTwoFactorCode(std::move(challenge)); }

Task<void> AppState::registerAccount(std::string email, std::string password, std::vector<std::string> agreements,
                                     std::optional<CivilTime> dateOfBirth) {
  std::optional<std::string> wire;
  if (dateOfBirth) wire = DateOfBirth::wire(*dateOfBirth);
  co_await api_->registerAccount(std::move(email), std::move(password), std::move(agreements), std::move(wire));
  co_await enterSignedIn();
}

Task<void> AppState::requestPasswordReset(std::string email) {
  co_await api_->requestPasswordReset(std::move(email));
}

Task<void> AppState::enterSignedIn() {
  std::exception_ptr failure;
  try {
    co_await bootstrap();
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The session stands; the phone list shows its failure with a way to try again.
  if (!scope_.signedIn() || !api_->currentTokens()) std::rethrow_exception(failure);
  debugLog("sign-in", "first load failed (" + failureText(failure) + ")");
}

// ---- Restoring ----------------------------------------------------------------------------------------------------

Task<bool> AppState::tryRestore() {
  co_await account_.reloadOthers();
  bool stored = false;
  std::string failure;
  try {
    stored = co_await api_->restoreSession();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    debugLog("restore", "no session (" + failure + ")");
    co_return false;
  }
  if (!stored) {
    if (account_.others().empty()) co_return false;
    const api::ParkedAccount first = account_.others().front();
    const bool resumed = co_await account_.resume(first);
    co_return resumed;
  }
  const std::optional<std::string> account = tokensAccount();
  co_await account_.restoreCard(account);
  std::optional<api::ApiSuspension> kept = co_await suspensionRecord_.recall(account);
  suspension_ = std::move(kept);
  scope_.begin();
  if (suspension_) notify(SessionChanged::Topic::supportOnly);
  startBootstrap("restore");
  if (account) co_await phones_.showStoredDevices(*account);
  co_return true;
}

Task<void> AppState::retryFirstLoad() {
  phones_.unsettle();
  notify(SessionChanged::Topic::firstLoad);
  std::string failure;
  try {
    co_await bootstrap();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("restore", "retry failed (" + failure + ")");
}

// ---- The start of a session ---------------------------------------------------------------------------------------

void AppState::startBootstrap(std::string area) { scope_.spawn(area, "first load", bootstrapLogged(area)); }

Task<void> AppState::bootstrapLogged(std::string area) {
  std::string failure;
  try {
    co_await bootstrap();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog(area, "first load failed (" + failure + ")");
}

Task<void> AppState::bootstrap() {
  scope_.begin();
  scope_.spawn("session", "onboarding mark", api_->localStore().write("onboarding_seen", "1"),
               CancellationToken::none());
  account_.tendOthersSoon();
  if (suspension_) {
    co_await bootstrapSupportOnly();
    co_return;
  }
  const CancellationToken token = scope_.token();
  // The flags refresh and ensurePreferences start beside the first group. The catalogue fails apart: the built-in
  // one stands and the next list refresh asks again, so its outage never stops the session.
  std::vector<Future<void>> first{scope_.start("session", phones_.loadDevices(), token),
                                  scope_.start("session", account_.loadAccount(), token),
                                  scope_.start("session", loadCatalogueApart(), token)};
  scope_.spawn("flags", "refresh", preferences_.flags().refresh(), token);
  (void)preferences_.ensurePreferences();
  // The second group, awaited after the first: the notification badge, invitations, ownership offers and support
  // tickets. Its failure does not stop the session.
  std::vector<Future<void>> second{scope_.start("notifications", notifications_.loadNotificationBadge(), token),
                                   scope_.start("sharing", sharing_.loadInvitations(), token),
                                   scope_.start("sharing", sharing_.loadOwnershipOffers(), token),
                                   scope_.start("support", support_.loadSupportTickets(), token)};

  std::exception_ptr firstFailure = co_await firstFailureOf(std::move(first));
  if (firstFailure) {
    if (scope_.signedIn() && !scope_.disposed() && !supportOnly()) phones_.showLoadFailed();
    std::rethrow_exception(firstFailure);
  }
  if (suspension_) co_return;  // the account turned out to be suspended meanwhile
  const std::uint64_t generation = scope_.generation();
  phones_.keepDeviceList();
  phones_.keepListPicturesWaiting();
  groups_.rememberGroups();
  // Incidents load afresh, unawaited.
  incidentsDue(true);
  if (scope_.signedIn() && !scope_.disposed() && !realtimeRunning()) startRealtime();
  std::exception_ptr secondFailure = co_await firstFailureOf(std::move(second));
  if (!scope_.stillCurrent(generation) || supportOnly()) {
    if (secondFailure) std::rethrow_exception(secondFailure);
    co_return;
  }
  notify(SessionChanged::Topic::firstLoad);
  scope_.spawn("session", "after first load", afterFirstLoad(generation));
  if (secondFailure) std::rethrow_exception(secondFailure);
}

Task<void> AppState::loadCatalogueApart() {
  std::string failure;
  try {
    co_await catalogue_.loadCatalog();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("session", "catalogue not loaded (" + failure + ")");
}

Task<void> AppState::afterFirstLoad(std::uint64_t generation) {
  co_await pictureWait();
  if (!scope_.stillCurrent(generation) || supportOnly()) co_return;
  scope_.spawn("session", "special offers", catalogue_.loadSpecialOffers());
  (void)preferences_.ensurePreferences();
  // The payment options; no store's own billing follows them on this platform.
  scope_.spawn("wallet", "payment options", wallet_.loadPaymentOptions());
  scope_.spawn("proxies", "saved proxies", proxies_.loadSavedProxies());
  scope_.spawn("push", "token", notifications_.flushPushToken());
  co_await phones_.previewsSettled(kPreviewsSettleLimit);
  if (scope_.disposed() || !scope_.signedIn()) co_return;
  try {
    co_await catalogue_.ensureRegionLatency();
  } catch (const std::exception& error) {
    debugLog("session", std::string("region latencies not measured (") + error.what() + ")");
  }
}

// ---- The end of a session -----------------------------------------------------------------------------------------

Task<void> AppState::endSession(bool forget) {
  scope_.advance();
  ViewerHost::instance().closeAll();
  if (warmups_) warmups_->accountChanged();
  // The wallet ends its checkout, resets the payment sheet's customer and drops the cards and both shut markers
  // when the scope ends.
  if (forget) {
    if (const std::optional<std::string> id = account_.accountId()) {
      const std::string account = *id;
      co_await account_.dropCard(account);
      suspensionRecord_.remember(account, std::nullopt);
      co_await wallet_.forgetKeptPress(account);
    }
    co_await phones_.forgetDeviceList();
  }
  // The account drops what was read in the session.
  scope_.end(forget);
  // Viewer windows close here, with their area; the Google sign-in adapter signs out with the session.
  co_await GoogleAuth::signOut();
  co_await endRealtime();
  // The session's other data resets here by area: transfers and installs. Stores that follow the scope's end
  // (proxies, notifications and their settings, sharing, support) drop theirs.
  if (forget) co_await api_->signOut();
  notify(SessionChanged::Topic::signedIn);
}

Task<void> AppState::logoutWithin(std::string area) {
  std::string failure;
  try {
    co_await withTimeout(kLogoutLimit, api_->logout(heldPushToken()), scope_.clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
    failure = "no answer in time";
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog(area, "server not told (" + failure + ")");
}

Task<void> AppState::signOutApp(bool sessionEnded) {
  // The service is told first: the logout takes the session's tokens before the session ends below.
  std::optional<Future<void>> telling;
  if (!sessionEnded) telling = scope_.start("session", logoutWithin("sign-out"));
  co_await endSession(true);
  leaveSupportOnlyScreen();
  if (telling) co_await *telling;
}

Task<bool> AppState::signOutAndContinue() {
  const std::string name = account_.displayName();
  scope_.spawn("sign-out", "logout", logoutWithin("sign-out"));
  if (warmups_) warmups_->closeAll("signing out");
  co_await endSession(true);
  const bool continued = co_await continueWithNextAccount(name);
  if (!continued) leaveSupportOnlyScreen();
  co_return continued;
}

Task<bool> AppState::continueWithNextAccount(std::string name) {
  if (account_.others().empty()) co_return false;
  api::ParkedAccount next = account_.others().front();
  account_.forgetIdentity();
  co_await account_.resume(next);
  if (toHome) toHome("Signed out of " + name + ". Now " + next.label());
  co_return true;
}

}  // namespace zelvo
