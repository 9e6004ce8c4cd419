// The account's security: passkeys, the two second factors, the password, signed-in sessions and approving the
// sign-in of another computer.
#include <algorithm>

#include "core/state/account_store.h"

#include "core/api/cloud_phone_api.h"
#include "core/state/session_scope.h"

namespace zelvo {

namespace {

// Upper bound for the count that removePasskey stores.
constexpr std::int64_t kMostPasskeys = 999;

}  // namespace

// Returns no value when the service has no passkey route, which differs from an empty list: that
// means the account has no passkeys. Other failures are thrown.
Task<std::optional<std::vector<api::ApiPasskey>>> AccountStore::loadPasskeys() {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiPasskey> passkeys;
  try {
    passkeys = co_await api_->passkeys();
  } catch (const api::ApiException& error) {
    if (!error.isRouteMissing()) throw;
    co_return std::nullopt;
  }
  // A late answer is still returned to the caller, but it does not replace the count and list of a
  // newer session.
  if (alive && scope_.stillCurrent(generation)) {
    passkeyCount_ = static_cast<std::int64_t>(passkeys.size());
    // Copied rather than moved, because the same list is returned below.
    passkeyList_ = passkeys;
    notify(AccountChanged::Topic::security);
  }
  co_return passkeys;
}

// Deletes at the service first; a failure leaves by exception with the count unchanged.
Task<void> AccountStore::removePasskey(std::string id) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->deletePasskey(std::move(id));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // The count is lowered without loading the list again. From 3 it becomes 2; from 0, when no list
  // was loaded before, it stays 0 instead of becoming -1.
  passkeyCount_ = std::clamp<std::int64_t>(passkeyCount_ - 1, 0, kMostPasskeys);
  notify(AccountChanged::Topic::security);
}

Task<api::TwoFactorSetup> AccountStore::beginTwoFactorSetup() { co_return co_await api_->setupTwoFactor(); }

// The flag is set only after the service has accepted the code, so a wrong code leaves it as it
// was. The other three methods that switch a second factor follow the same order.
Task<void> AccountStore::enableTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->enableTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  twoFactorEnabled_ = true;
  notify(AccountChanged::Topic::security);
}

// Changes only this factor's flag; the e-mail factor has its own and may stay on.
Task<void> AccountStore::disableTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->disableTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  twoFactorEnabled_ = false;
  notify(AccountChanged::Topic::security);
}

Task<void> AccountStore::sendEmailTwoFactorCode() { co_await api_->sendEmailTwoFactorCode(); }

// Expects the code that sendEmailTwoFactorCode asked the service to send.
Task<void> AccountStore::enableEmailTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->enableEmailTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  emailTwoFactorEnabled_ = true;
  notify(AccountChanged::Topic::security);
}

Task<void> AccountStore::disableEmailTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->disableEmailTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  emailTwoFactorEnabled_ = false;
  notify(AccountChanged::Topic::security);
}

// Touches no member, so neither a watch nor the session's generation is needed.
Task<void> AccountStore::changePassword(std::string current, std::string next) {
  co_await api_->changePassword(std::move(current), std::move(next));
}

// ---- Sessions -----------------------------------------------------------------------------------------------------

Task<std::vector<api::ApiAccountSession>> AccountStore::loadSessions() {
  // The sessions are not kept in the store: the caller gets the list, and the notice only tells
  // listeners that it was loaded.
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiAccountSession> sessions = co_await api_->accountSessions();
  if (alive) notify(AccountChanged::Topic::sessions);
  co_return sessions;
}

// Listeners hear of it only after the service has ended the session, so a list they load then no
// longer counts on it.
Task<void> AccountStore::revokeSession(std::string id) {
  const AliveWatch alive = scope_.watch();
  co_await api_->revokeSession(std::move(id));
  if (alive) notify(AccountChanged::Topic::sessions);
}

// Returns the number the service reports, also when the store went during the request.
Task<std::int64_t> AccountStore::revokeOtherSessions() {
  const AliveWatch alive = scope_.watch();
  const std::int64_t revoked = co_await api_->revokeOtherSessions();
  if (alive) notify(AccountChanged::Topic::sessions);
  co_return revoked;
}

// The other sessions are ended first, while this one can still make the request. If that fails,
// the exception leaves before this computer is signed out.
Task<bool> AccountStore::signOutEverywhere() {
  const AliveWatch alive = scope_.watch();
  co_await revokeOtherSessions();
  // host_ is a member, so it is out of reach once the store is gone; false then says that the
  // sign-out here was not run.
  if (!alive) co_return false;
  co_return co_await host_.signOutAndContinue();
}

// ---- Another computer's sign-in -----------------------------------------------------------------------------------

Task<api::ApiDeviceLoginRequest> AccountStore::deviceLoginRequest(std::string id) {
  co_return co_await api_->deviceLoginRequest(std::move(id));
}

// Needs both the request's id and the user code; a refusal by the service reaches the caller as an
// exception.
Task<void> AccountStore::approveDeviceLogin(std::string id, std::string userCode) {
  co_await api_->approveDeviceLogin(std::move(id), std::move(userCode));
}

Task<void> AccountStore::denyDeviceLogin(std::string id) { co_await api_->denyDeviceLogin(std::move(id)); }

}  // namespace zelvo
