// Store calls still out when their app state goes, against the service double. A viewer window drops its own app
// state while the loop goes on; a caller that outlives it (a viewer's quality step, a screenshot, a proxy switch
// spawned on its own, an update restart spawned by the sidebar) gets its answer, and the store must not be touched
// on the way. One call per store stands for the others of its kind.
#include <gtest/gtest.h>

#include <functional>

#include "core/api/api_exception.h"
#include "core/state/groups_store.h"
#include "core/state/learn_store.h"
#include "core/state/phones_store.h"
#include "core/state/preferences_store.h"
#include "core/state/proxies_store.h"
#include "core/state/releases_store.h"
#include "core/state/renewals_store.h"
#include "core/state/sharing_store.h"
#include "core/state/support_store.h"
#include "core/state/wallet_store.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using test::runTask;

// Destroys the app state while the service is still holding the answer to a store call, and checks
// that the call finishes anyway. The small functions start one store call each and return it as a
// `Task<void>`, so the table can keep them under one function type. For each row the test delays
// the route's answer, starts the call, waits for its request, resets the state and then moves
// virtual time on. A pass leaves no state behind, so the next one signs in again first.
constexpr const char* kPhone = "ph_work";

// Turns a call with a result into a `Task<void>`. The task is taken by value, so this coroutine's
// frame owns it; the functions that use it are not coroutines themselves, so no frame of theirs
// keeps the `AppState` reference once they return.
template <class T>
Task<void> dropping(Task<T> call) {
  (void)co_await std::move(call);
}

Task<void> qualityStep(AppState& state) {
  api::StreamSettingsChange change;
  change.quality = "low";
  return state.phones().updateDeviceStream(kPhone, std::move(change));
}

Task<void> proxySwitch(AppState& state) { return dropping(state.proxies().setProxyEnabled(kPhone, false)); }

Task<void> proxyRead(AppState& state) { return dropping(state.proxies().loadProxy(kPhone)); }

Task<void> proxySaved(AppState& state) {
  return dropping(state.proxies().addSavedProxy({"http", "gone.example.test", 8080, std::nullopt, std::nullopt}, "Gone"));
}

Task<void> screenshot(AppState& state) { return dropping(state.phones().takeScreenshot(kPhone)); }

// The table pairs this, like `groupRenamed`, with a delayed GET, so the state goes while the call
// is still reading the preferences.
Task<void> preferencesSave(AppState& state) {
  return state.preferences().updatePreferences([](models::Preferences& preferences) { preferences.haptics = false; });
}

Task<void> shareMade(AppState& state) {
  return dropping(state.sharing().shareDevice(kPhone, std::string(fakecloud::kSecondEmail), std::nullopt, 7));
}

Task<void> savedCardsRead(AppState& state) { return dropping(state.wallet().loadPaymentMethods()); }

Task<void> termChange(AppState& state) {
  return state.renewals().setTerm(kPhone, models::BillingTerm::year, std::nullopt);
}

Task<void> renewed(AppState& state) { return state.renewals().renew(kPhone, std::nullopt); }

Task<void> upgradeQuoted(AppState& state) { return dropping(state.renewals().upgradeQuote(kPhone)); }

Task<void> updateCheck(AppState& state) { return dropping(state.releases().checkForUpdate()); }

Task<void> phoneRenamed(AppState& state) { return state.phones().rename(kPhone, "Gone"); }

Task<void> phoneRestart(AppState& state) { return state.phones().restart(kPhone); }

Task<void> avatarRemoved(AppState& state) { return state.account().removeAvatar(); }

Task<void> twoFactorOn(AppState& state) { return state.account().enableTwoFactor("123456"); }

Task<void> ticketsRead(AppState& state) { return state.support().loadSupportTickets(); }

Task<void> newsRead(AppState& state) { return state.learn().loadNews(); }

Task<void> groupRenamed(AppState& state) { return state.groups().renameDeviceGroup("grp_gone", "Gone"); }

class AppStateGone : public test::SignedInState {};

TEST_F(AppStateGone, StoreCallsStillOutWhenTheStateGoesEndWithoutTouchingIt) {
  struct Case {
    const char* name;
    // Method and route must name a request that the call really sends, or the wait for it below
    // runs out.
    const char* method;
    const char* route;
    std::optional<Answer> refusal;  // the route's own answer when none
    std::function<Task<void>(AppState&)> call;
  };
  const Case cases[] = {
      {"quality step", "PATCH", "/v1/devices/{phone}", std::nullopt, qualityStep},
      {"quality step refused", "PATCH", "/v1/devices/{phone}", Answer::error(409, "phone_busy", "Busy."), qualityStep},
      {"screenshot", "POST", "/v1/devices/{phone}/screenshot", std::nullopt, screenshot},
      {"proxy switch", "PATCH", "/v1/devices/{phone}/proxy", std::nullopt, proxySwitch},
      {"proxy switch refused", "PATCH", "/v1/devices/{phone}/proxy", Answer::error(405, "unknown", "No."), proxySwitch},
      {"proxy read", "GET", "/v1/devices/{phone}/proxy", std::nullopt, proxyRead},
      {"saved proxy", "POST", "/v1/proxies", std::nullopt, proxySaved},
      {"preferences save", "GET", "/v1/account/preferences", std::nullopt, preferencesSave},
      {"share made", "POST", "/v1/devices/{phone}/shares", std::nullopt, shareMade},
      {"saved cards read", "GET", "/v1/billing/payment-methods", std::nullopt, savedCardsRead},
      {"term change refused", "PATCH", "/v1/devices/{phone}/subscription", Answer::error(409, "busy", "No."),
       termChange},
      {"renewed", "POST", "/v1/devices/{phone}/subscription/renew", std::nullopt, renewed},
      {"renewal refused", "POST", "/v1/devices/{phone}/subscription/renew", Answer::error(402, "insufficient_funds", "No."),
       renewed},
      {"upgrade quoted", "GET", "/v1/devices/{phone}/subscription/upgrade", std::nullopt, upgradeQuoted},
      {"update check", "GET", "/v1/app/release", std::nullopt, updateCheck},
      {"phone renamed", "PATCH", "/v1/devices/{phone}", std::nullopt, phoneRenamed},
      {"restart refused", "POST", "/v1/devices/{phone}/restart", Answer::error(409, "phone_busy", "Busy."),
       phoneRestart},
      {"avatar removed", "DELETE", "/v1/account/avatar", std::nullopt, avatarRemoved},
      {"two-factor on", "POST", "/v1/account/2fa/enable", std::nullopt, twoFactorOn},
      {"support tickets read", "GET", "/v1/support/tickets", std::nullopt, ticketsRead},
      {"news read", "GET", "/v1/news", std::nullopt, newsRead},
      {"group renamed", "GET", "/v1/account/preferences", std::nullopt, groupRenamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous pass destroyed the state; the first one can use what the fixture made.
    if (!state) {
      state = signedInState();
    }
    runTask(state->phones().loadDevices());
    const std::optional<Answer> refusal = c.refusal;
    // The closing 1 limits the script to one request, so a delay or refusal does not reach a later
    // row on the same route, such as the rename after the two quality steps.
    cloud.script(c.method, c.route, [this, refusal](const fakecloud::Request& request) {
      Answer answer = refusal ? *refusal : cloud.routedAnswer(request);
      return answer.withDelay(300ms);
    }, 1);
    // Requests of earlier rows may still be on record, so the wait looks for a count above this
    // one; a check for any request at all could pass before this call had sent its own.
    const std::size_t before = cloud.requestsTo(c.method, c.route).size();
    test::RunningTask<void> call(c.call(*state));
    ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo(c.method, c.route).size() > before; }, 10s));
    ASSERT_TRUE(untilHeld());
    // The request is out and its answer is not yet due, so the call is suspended midway when the
    // stores go. An earlier reset could come before anything was sent, and a reset after the clock
    // moves would let the answer in first.
    state.reset();
    // Matches the scripted delay: the answer comes due only when virtual time is moved.
    virtualTime().advance(300ms);
    // Completion is what counts here; the call's outcome is not compared.
    ASSERT_TRUE(test::runLoopUntil([&] { return call.done(); }, 10s));
  }
}

}  // namespace
}  // namespace zelvo
