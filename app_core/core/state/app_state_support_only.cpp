// Support-only mode: an account that the service suspended, or whose deletion is scheduled, reaches only support.
// The suspension is kept per account on this computer so that the next start shows the right screen at once.
#include "core/state/app_state.h"
#include "core/util/async/started.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/viewer_window/viewer_host.h"

namespace zelvo {

void AppState::enterSupportOnly(api::ApiSuspension suspension, std::optional<std::string> account) {
  if (scope_.disposed()) return;
  const bool begins = !suspension_;
  suspension_ = suspension;
  if (!account) account = account_.accountId() ? account_.accountId() : tokensAccount();
  if (account) suspensionRecord_.remember(*account, std::move(suspension));
  if (begins) {
    ViewerHost::instance().closeAll();
    // Viewer windows close here (the app shell's viewer host).
    if (scope_.signedIn() && !borrowedSession()) scope_.spawn("support only", "settle", settleSupportOnly());
  }
  notify(SessionChanged::Topic::supportOnly);
}

void AppState::leaveSupportOnly() {
  const std::optional<std::string> account = account_.accountId() ? account_.accountId() : tokensAccount();
  if (account) suspensionRecord_.remember(*account, std::nullopt);
  suspension_.reset();
  // Preferences not loaded in this session are read afresh by the next ensurePreferences.
  preferences_.dropUnfinishedLoad();
  phones_.unsettle();
  notify(SessionChanged::Topic::supportOnly);
  if (scope_.signedIn() && !scope_.disposed()) startBootstrap("support only");
}

void AppState::leaveSupportOnlyScreen() {
  if (!suspension_) return;
  suspension_.reset();
  notify(SessionChanged::Topic::supportOnly);
}

Task<bool> AppState::recheckSupportOnly() {
  if (scope_.signedIn()) co_await account_.loadAccount();
  co_return suspension_.has_value();
}

Task<void> AppState::bootstrapSupportOnly() {
  std::string failure;
  try {
    co_await account_.loadAccount();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // The mode stays on from the kept record and still settles.
  if (!failure.empty()) debugLog("support only", "account not read (" + failure + ")");
  if (suspension_ && scope_.signedIn() && !scope_.disposed()) co_await settleSupportOnly();
}

Task<void> AppState::settleSupportOnly() {
  const std::uint64_t generation = scope_.generation();
  std::string failure;
  Future<void> tickets = scope_.start("support", support_.loadSupportTickets());
  try {
    co_await notifications_.loadNotifications();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("support only", "notifications not read (" + failure + ")");
  co_await tickets;
  if (!suspension_ || !scope_.stillCurrent(generation)) co_return;
  if (!realtimeRunning()) startRealtime();
  scope_.spawn("push", "token", notifications_.flushPushToken());
  notify(SessionChanged::Topic::supportOnly);
}

}  // namespace zelvo
