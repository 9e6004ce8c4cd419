// The account's security: passkeys, the two second factors, the password, signed-in sessions and approving the
// sign-in of another computer.
#include <algorithm>

#include "core/state/app_state.h"

namespace zelvo {

namespace {

// Upper bound for the count that removePasskey keeps; loadPasskeys stores the list's size as it
// is.
constexpr std::int64_t kMostPasskeys = 999;

}  // namespace

// Returns an empty optional when the service has no passkey route, which a caller can tell apart
// from an account with an empty list. Any other API failure is rethrown, and the kept count and
// list stay as they were.
Task<std::optional<std::vector<api::ApiPasskey>>> AppState::loadPasskeys() {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiPasskey> passkeys;
  try {
    passkeys = co_await api_->passkeys();
  } catch (const api::ApiException& error) {
    if (!error.isRouteMissing()) throw;
    co_return std::nullopt;
  }
  // The session may have ended or changed during the request, so alive is tested before scope_ is
  // touched, and the generation after it. A list that comes too late still goes to the caller but
  // is not stored.
  if (alive && scope_.stillCurrent(generation)) {
    passkeyCount_ = static_cast<std::int64_t>(passkeys.size());
    passkeyList_ = passkeys;
    notifyListeners();
  }
  co_return passkeys;
}

Task<void> AppState::removePasskey(std::string id) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->deletePasskey(std::move(id));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // The count is lowered locally instead of being asked for again. The clamp keeps it from going
  // negative: 3 becomes 2, while 0 would give -1 and stays 0.
  passkeyCount_ = std::clamp<std::int64_t>(passkeyCount_ - 1, 0, kMostPasskeys);
  notifyListeners();
}

// Leaves twoFactorEnabled_ alone; enableTwoFactor sets it once the service has accepted a code.
Task<api::TwoFactorSetup> AppState::beginTwoFactorSetup() { co_return co_await api_->setupTwoFactor(); }

Task<void> AppState::enableTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->enableTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // A refused code throws at the await above, so the flag keeps its value. The generation check
  // stops an answer meant for one session from marking the next.
  twoFactorEnabled_ = true;
  notifyListeners();
}

Task<void> AppState::disableTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->disableTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  twoFactorEnabled_ = false;
  notifyListeners();
}

Task<void> AppState::sendEmailTwoFactorCode() { co_await api_->sendEmailTwoFactorCode(); }

// Works as enableTwoFactor does but on its own flag, so either factor can be on without the other.
Task<void> AppState::enableEmailTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->enableEmailTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  emailTwoFactorEnabled_ = true;
  notifyListeners();
}

Task<void> AppState::disableEmailTwoFactor(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->disableEmailTwoFactor(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  emailTwoFactorEnabled_ = false;
  notifyListeners();
}

Task<void> AppState::changePassword(std::string current, std::string next) {
  co_await api_->changePassword(std::move(current), std::move(next));
}

// ---- Sessions -----------------------------------------------------------------------------------------------------

Task<std::vector<api::ApiAccountSession>> AppState::loadSessions() {
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiAccountSession> sessions = co_await api_->accountSessions();
  // The list is not kept in the state: listeners only learn that something changed, and the caller
  // holds the result.
  if (alive) notifyListeners();
  co_return sessions;
}

Task<void> AppState::revokeSession(std::string id) {
  const AliveWatch alive = scope_.watch();
  co_await api_->revokeSession(std::move(id));
  if (alive) notifyListeners();
}

Task<std::int64_t> AppState::revokeOtherSessions() {
  const AliveWatch alive = scope_.watch();
  const std::int64_t revoked = co_await api_->revokeOtherSessions();
  if (alive) notifyListeners();
  co_return revoked;
}

Task<bool> AppState::signOutEverywhere() {
  const AliveWatch alive = scope_.watch();
  // The other sessions go first, while this one still has the tokens to ask for it. If the call
  // throws, the local sign-out below is not reached and this computer stays signed in.
  co_await revokeOtherSessions();
  if (!alive) co_return false;
  // True means that another account kept on this computer has taken over; false means that none
  // was left.
  co_return co_await signOutAndContinue();
}

// ---- Another computer's sign-in -----------------------------------------------------------------------------------

Task<api::ApiDeviceLoginRequest> AppState::deviceLoginRequest(std::string id) {
  co_return co_await api_->deviceLoginRequest(std::move(id));
}

Task<void> AppState::approveDeviceLogin(std::string id, std::string userCode) {
  co_await api_->approveDeviceLogin(std::move(id), std::move(userCode));
}

Task<void> AppState::denyDeviceLogin(std::string id) { co_await api_->denyDeviceLogin(std::move(id)); }

}  // namespace zelvo
