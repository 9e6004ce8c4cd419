/*
 * Ties the main window to the app state: lifecycle changes, a repeating timer and opened links
 * come in, and session renewal, refreshes and page changes go out. The constructor only binds
 * references and fills the wallet steps; start() subscribes and installs the hooks, and the
 * destructor takes them away again before disposing of the app state. Most work is spawned, not
 * awaited, so the order of steps is the order in which they start, not the one in which they
 * finish.
 */
#include "core/desktop/root_state.h"

#include <variant>

#include "core/api/cloud_phone_api.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

// Runs one step of the foreground list; its failure is only logged.
void runStep(AppState& state, const char* what, Task<void> step) {
  // The step runs under the app state's scope token, not under this object's alive_ guard.
  spawn("foreground", what, std::move(step), state.scope().token());
}

// A wallet step of the foreground list, which does its own reads without waiting for them.
Task<void> walletStep(WalletStore* wallet, void (WalletStore::*step)()) {
  (wallet->*step)();
  // Makes the function a coroutine, which gives the void wallet call the Task<void> that the step
  // type asks for.
  co_return;
}

}  // namespace

// The optional clock and links become references for good, so whatever is passed in has to outlive
// this object.
RootState::RootState(AppState& state, RootNavigation& navigation, AppLifecycleSource& lifecycle, Options options)
    : state_(state),
      navigation_(navigation),
      lifecycle_(lifecycle),
      underTest_(options.underTest),
      clock_(options.clock ? *options.clock : state.clock()),
      links_(options.links ? *options.links : api::AppLinks::instance()) {
  WalletStore* wallet = &state_.wallet();
  // The lambdas hold a plain pointer to the wallet, so a step may only be run while the app state
  // lives.
  foregroundSteps.checkoutResumed = [wallet] { return walletStep(wallet, &WalletStore::checkoutResumed); };
  foregroundSteps.savedCardsResumed = [wallet] { return walletStep(wallet, &WalletStore::savedCardsResumed); };
  foregroundSteps.cardSetupResumed = [wallet] { return walletStep(wallet, &WalletStore::cardSetupResumed); };
}

RootState::~RootState() {
  // The watches, the timer and both hooks capture `this`. They go before dispose(), so nothing the
  // app state does while shutting down can call into an object that is being destroyed.
  lifecycleWatch_.disconnect();
  linkWatch_.disconnect();
  renewal_.cancel();
  state_.toHome = nullptr;
  state_.toLogin = nullptr;
  state_.dispose();
}

void RootState::start(models::ThemeChoice theme) {
  lifecycleWatch_ = lifecycle_.changes().listen([this](AppLifecycle state) { onLifecycle(state); });
  if (!underTest_) armRenewal();
  state_.preferences().setTheme(theme);
  state_.releases().startReleaseChecks();
  spawn("settings", "local flags", state_.preferences().loadLocalFlags(), state_.scope().token());
  spawn("viewer", "open times", awaitFuture(state_.api().openTimes().load()), state_.scope().token());
  state_.toLogin = [this] { toLogin(); };
  state_.toHome = [this](std::optional<std::string> message) { toHome(std::move(message)); };
  // No push backend runs on this desktop: the push hooks (the app state's registerPushToken and onPushOpened) stay
  // unused, and so does analytics.
  linkWatch_ = links_.links().listen([this](const api::LinkAddress& address) { onLink(address); });
  // Asked after the live subscription, so a link arriving in the meantime is not lost. The
  // coroutine uses this object once it resumes, hence the token of alive_.
  spawn("links", "start link", askInitialLink(), alive_.token());
}

namespace {

// A payload's value as text: a text as it is, anything else but null written out; empty when absent.
std::string pushText(const nlohmann::json& message, const char* key) {
  if (!message.is_object()) return {};
  auto it = message.find(key);
  if (it == message.end() || it->is_null()) return {};
  // The number 42 comes back as "42", so an id sent as a number works like one sent as text.
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

void RootState::onPushOpened(const nlohmann::json& message) {
  NotificationsStore& notifications = state_.notifications();
  // Settles what the push was about whichever target it opens.
  const std::optional<std::string> phone = notifications.deviceIdFromPush(message);
  std::optional<api::AppLinkTarget> target;
  // A ticket wins over a phone. A null or empty ticket_id falls through to the phone, and with
  // neither the push is still passed on, without a target.
  if (std::string ticket = pushText(message, "ticket_id"); !ticket.empty()) {
    target = api::TicketLink{std::move(ticket)};
  } else if (phone) {
    target = api::DeviceLink{*phone};
  }
  std::optional<std::string> account;
  // A missing account_id leaves the account unset, while a null one gives an empty text, so the
  // two stay distinct.
  if (message.is_object() && message.contains("account_id")) account = pushText(message, "account_id");
  notifications.openFromPush(std::move(account), std::move(target));
}

void RootState::armRenewal() {
  renewal_ = clock_.startTimer(kRenewEvery, [this] {
    // The next tick is armed before this one does its work, so an early return or a failure in
    // renewIfAgeing() does not end the chain.
    armRenewal();
    renewIfAgeing();
  });
}

void RootState::renewIfAgeing() {
  if (!state_.signedIn() || state_.supportOnly()) return;
  const std::optional<AppLifecycle>& now = lifecycle_.state();
  // A lifecycle not known yet counts as in view, as does inactive. In other states the tick is
  // skipped and the next one decides afresh.
  if (now && *now != AppLifecycle::resumed && *now != AppLifecycle::inactive) return;
  spawn("session", "renew ahead", state_.api().renewAhead(), state_.scope().token());
}

void RootState::onLifecycle(AppLifecycle state) {
  state_.warmups().didChangeAppLifecycleState(state);
  if (state == AppLifecycle::resumed) runForegroundList();
}

void RootState::runForegroundList() {
  if (!state_.signedIn()) return;
  // Read once, so every branch below works from the same answer even if a step changes the
  // session.
  const bool supportOnly = state_.supportOnly();
  runStep(state_, "fresh access", state_.api().ensureFreshAccess());
  if (!supportOnly) state_.viewerSupport().warmForOpen();
  if (foregroundSteps.checkoutResumed) runStep(state_, "checkout", foregroundSteps.checkoutResumed());
  if (supportOnly) {
    spawn("foreground", "support-only recheck", state_.recheckSupportOnly(), state_.scope().token());
    // A support-only session ends here: flags, cards, catalogue and preferences are not refreshed
    // for it.
    return;
  }
  runStep(state_, "refresh", refreshAfterFlags());
}

Task<void> RootState::refreshAfterFlags() {
  try {
    co_await state_.preferences().flags().refresh();
  } catch (const std::exception& error) {
    // A failed refresh is logged and the steps below still start, with the flags as they stand.
    // They wait for the attempt, not for its success.
    debugLog("foreground", std::string("flags not refreshed (") + error.what() + ")");
  }
  if (foregroundSteps.savedCardsResumed) runStep(state_, "saved cards", foregroundSteps.savedCardsResumed());
  if (foregroundSteps.cardSetupResumed) runStep(state_, "card setup", foregroundSteps.cardSetupResumed());
  runStep(state_, "catalogue", state_.catalogue().ensureCatalogue());
  runStep(state_, "preferences", state_.preferences().refreshPreferences());
  runStep(state_, "region latency", state_.catalogue().ensureRegionLatency());
}

Task<void> RootState::askInitialLink() {
  std::optional<api::LinkAddress> address = co_await links_.initial();
  keepStartLink(address);
}

void RootState::keepStartLink(const std::optional<api::LinkAddress>& address) {
  if (!address) return;
  std::optional<api::AppLinkTarget> target = api::AppLinks::target(*address);
  if (!target) return;
  // Kept and told: a shell that already shows (a restore faster than the runner's answer) follows it at once.
  if (auto* invite = std::get_if<api::InviteLink>(&*target)) {
    state_.inviteLater(invite->code);
    return;
  }
  state_.openLater(std::move(*target));
}

void RootState::onLink(const api::LinkAddress& address) {
  std::optional<api::AppLinkTarget> target = api::AppLinks::target(address);
  if (!target) return;
  if (auto* invite = std::get_if<api::InviteLink>(&*target)) {
    if (state_.signedIn() && navigation_.hasNavigator()) {
      navigation_.showInvitation(invite->code);
    } else {
      // Without a session or a navigator the code waits here, and a later invite replaces an
      // earlier one.
      state_.pendingInvite = invite->code;
    }
    return;
  }
  state_.openLater(std::move(*target));
}

void RootState::toHome(std::optional<std::string> message) {
  // The message is dropped together with the navigation. toLogin() has no support-only check, so
  // such a session can still be sent to the entry.
  if (!navigation_.hasNavigator() || state_.supportOnly()) return;
  navigation_.resetToShell(std::move(message));
}

void RootState::toLogin() {
  if (!navigation_.hasNavigator()) return;
  navigation_.resetToEntry();
}

}  // namespace zelvo
