// The main window's state around its AppState, over the local service double on virtual time.
#include "core/desktop/root_state.h"

#include <gtest/gtest.h>

#include <variant>

#include "core/desktop/launch_links.h"
#include "core/platform/host.h"
#include "core/state/phone_warmups.h"
#include "integration/state/app_state_fixture.h"
#include "support/recording_opener.h"
#include "support/scoped_env.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Stands in for the window's navigator: calls are recorded instead of acted on, so a test can
// compare what RootState asked for. An absent shell message is stored as an empty string, so the
// size of `shells` still counts the calls.
class RecordingNavigation final : public RootNavigation {
 public:
  bool hasNavigator() const override { return present; }
  void resetToShell(std::optional<std::string> message) override { shells.push_back(message.value_or("")); }
  void resetToEntry() override { ++entries; }
  void showInvitation(std::string code) override { invitations.push_back(std::move(code)); }

  // False plays the time before there is a navigator; the hooks test flips it.
  bool present = true;
  std::vector<std::string> shells;
  int entries = 0;
  std::vector<std::string> invitations;
};

class RootStateTest : public AppStateFixture {
 protected:
  // Builds the root state on the fixture's app state and virtual clock. The listener is attached
  // before root->start, so changes told during the start itself are counted too, which
  // TheStartLinkIsKeptAndTold relies on.
  void start(bool underTest = false) {
    root = std::make_unique<RootState>(
        *state, navigation, lifecycle,
        RootState::Options{.underTest = underTest, .clock = &time.clock, .links = links.get()});
    notices = state->sessionChanges().listen([this](const SessionChanged&) { ++notified; });
    root->start(models::ThemeChoice::dark);
    drainLoop();
  }
  ~RootStateTest() override {
    // The root state disposes the app state it stands around, as the window's end does.
    root.reset();
  }
  // Counts what the double has recorded so far, so tests that expect one more request take a
  // baseline first.
  std::size_t count(const char* method, const char* path) const { return cloud.requestsTo(method, path).size(); }
  // Runs the loop until the service double has seen `expected` requests (answers travel on real loopback).
  void waitFor(const char* method, const char* path, std::size_t expected) {
    // At least `expected` is enough here, so a surplus request passes; a test that needs an exact
    // number checks it separately afterwards.
    EXPECT_TRUE(runLoopUntil([&] { return count(method, path) >= expected; }, 10s));
    drainLoop();
  }

  // The runner's and the app's ends of the links channel; made again for another start.
  void freshLinks() {
    // Both ends were built over *channels, so they go before the channels are replaced. A root
    // state made earlier holds the old links pointer, so the caller resets root first.
    links.reset();
    runnerLinks.reset();
    channels = std::make_unique<MethodChannels>();
    runnerLinks = std::make_unique<LaunchLinks>(*channels);
    links = std::make_unique<api::AppLinks>(*channels, time.clock);
  }

  // Declaration order matters: both ends are built from the channels, and destruction runs
  // backwards, so root goes before the links and the links before the channels.
  std::unique_ptr<MethodChannels> channels = std::make_unique<MethodChannels>();
  std::unique_ptr<LaunchLinks> runnerLinks = std::make_unique<LaunchLinks>(*channels);
  std::unique_ptr<api::AppLinks> links = std::make_unique<api::AppLinks>(*channels, time.clock);
  RecordingNavigation navigation;
  AppLifecycleSource lifecycle;
  std::unique_ptr<RootState> root;
  ScopedConnection notices;
  int notified = 0;
};

TEST_F(RootStateTest, RenewsAheadOnlyWhenSignedInNotSupportOnlyAndNotHidden) {
  start();
  // Longer than the 30 s step that brings a renewal further down, so being signed out has to be
  // what holds it back here.
  time.clock.advance(31s);
  runLoopFor(50ms);
  EXPECT_EQ(count("POST", "/v1/auth/refresh"), 0u) << "signed out";

  signInDemo();
  // Set before the clock moves, so the token comes due while the window is already hidden. 70 % of
  // 60 minutes is 42, which 44 passes by two.
  lifecycle.set(AppLifecycle::hidden);
  time.clock.advance(44min);  // past 70 % of the access token's hour
  runLoopFor(100ms);
  const std::size_t before = count("POST", "/v1/auth/refresh");
  EXPECT_EQ(before, 0u) << "hidden";

  // Inactive is still in view, so it is enough to let renewal go on. The token is already due, and
  // the next 30 s bring exactly one refresh.
  lifecycle.set(AppLifecycle::inactive);
  time.clock.advance(30s);
  waitFor("POST", "/v1/auth/refresh", 1);
  EXPECT_EQ(count("POST", "/v1/auth/refresh"), 1u);

  // Another 44 minutes would make the renewed token due again, so a count that stays at 1 shows
  // that support-only stops the renewal.
  state->enterSupportOnly(api::ApiSuspension{"Suspended.", "help@x.test", std::nullopt, std::nullopt});
  time.clock.advance(44min);
  runLoopFor(100ms);
  EXPECT_EQ(count("POST", "/v1/auth/refresh"), 1u) << "support-only";
}

// Signed in, in view and 44 minutes on are the conditions that renew in the test above; here
// underTest is what keeps the count at 0.
TEST_F(RootStateTest, TestModeRunsNoRenewalTimer) {
  signInDemo();
  start(/*underTest=*/true);
  lifecycle.set(AppLifecycle::inactive);
  time.clock.advance(44min);
  runLoopFor(100ms);
  EXPECT_EQ(count("POST", "/v1/auth/refresh"), 0u);
}

TEST_F(RootStateTest, ComingBackToTheForegroundRefreshesWhatTheSessionShows) {
  // Test mode keeps the renewal timer out, so the reads below come from the lifecycle change.
  start(true);
  lifecycle.set(AppLifecycle::resumed);
  runLoopFor(50ms);
  EXPECT_EQ(count("GET", "/healthz"), 0u) << "signed out: nothing";

  signInDemo();
  // Leaving the foreground first makes the later `resumed` a real change.
  lifecycle.set(AppLifecycle::inactive);
  time.clock.advance(61s);  // the preferences read is old enough to be read again
  runLoopFor(50ms);
  // The baselines are taken after the loop has run, so reads caused by signing in are not mistaken
  // for those of coming back.
  const std::size_t health = count("GET", "/healthz");
  const std::size_t preferences = count("GET", "/v1/account/preferences");
  lifecycle.set(AppLifecycle::resumed);
  waitFor("GET", "/v1/account/preferences", preferences + 1);
  waitFor("GET", "/healthz", health + 1);

  // Support-only: the account is read again instead, and nothing is warmed.
  lifecycle.set(AppLifecycle::inactive);
  state->enterSupportOnly(api::ApiSuspension{"Suspended.", "help@x.test", std::nullopt, std::nullopt});
  runLoopFor(100ms);
  time.clock.advance(61s);
  // Fresh baselines, since entering support-only may have sent requests of its own.
  const std::size_t account = count("GET", "/v1/account");
  const std::size_t healthNow = count("GET", "/healthz");
  lifecycle.set(AppLifecycle::resumed);
  waitFor("GET", "/v1/account", account + 1);
  // Checked only once the account read has arrived, so a health request sent with it would have
  // had its chance to show.
  EXPECT_EQ(count("GET", "/healthz"), healthNow);
}

TEST_F(RootStateTest, ComingBackFollowsTheCheckoutAndOffersSavedCardsAgain) {
  ScopedEnv env;
  env.set(Host::kTestModeVariable, std::nullopt);
  RecordingOpener browser;
  start(true);
  signInDemo();
  WalletStore& wallet = state->wallet();
  runTask(wallet.loadPaymentOptions());
  ASSERT_TRUE(runTask(wallet.startCheckout(1500)));
  // The script answers one request. This 404 shuts the saved cards, and the next read gets the
  // double's ordinary answer, which is what lets them open again.
  cloud.script("GET", "/v1/billing/payment-methods", fakecloud::Answer::error(404, "unknown", "Not found."), 1);
  runTask(wallet.loadPaymentMethods());
  ASSERT_TRUE(wallet.savedCardsShut());

  const std::size_t reads = count("GET", "/v1/billing/wallet");
  lifecycle.set(AppLifecycle::inactive);
  lifecycle.set(AppLifecycle::resumed);
  // Checked before the loop turns: the phase changes within the lifecycle call, while the wallet
  // read it leads to arrives later.
  EXPECT_EQ(wallet.checkoutPhase(), CheckoutPhase::processing);
  waitFor("GET", "/v1/billing/wallet", reads + 1);
  EXPECT_TRUE(runLoopUntil([&] { return !wallet.savedCardsShut(); }, 10s));
}

// The link the program was started with is kept for the shell, and the app state tells its listeners, so a shell
// already showing follows it at once.
TEST_F(RootStateTest, TheStartLinkIsKeptAndTold) {
  // At most one of the two targets is expected per link; a link that leads nowhere sets neither
  // and must tell nobody.
  struct Case {
    const char* link;
    std::optional<std::string> invite;
    bool pendingLink;
  };
  const Case cases[] = {
      {"cloudphone://s/INV42", "INV42", false},
      {"cloudphone://open/device/ph_1", std::nullopt, true},
      {"cloudphone://nowhere/at/all", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The root state goes first because it was built on the app state and the links that are
    // replaced next.
    root.reset();
    state = newState(*client);
    freshLinks();
    notified = 0;
    // Received before the root state exists, so start() has to pick up a link that is already
    // waiting.
    runnerLinks->receive(c.link);
    start();
    EXPECT_EQ(state->pendingInvite, c.invite);
    EXPECT_EQ(state->pendingLink.has_value(), c.pendingLink);
    if (c.pendingLink) {
      // std::get throws when the variant holds another kind of link, so this checks the kind as
      // well as the id.
      EXPECT_EQ(std::get<api::DeviceLink>(*state->pendingLink).deviceId, "ph_1");
    }
    // Only whether listeners were told is compared, not how often.
    EXPECT_EQ(notified > 0, c.invite || c.pendingLink);
  }
}

// A tapped push opens its ticket, else its phone, else nothing; the push is settled either way.
TEST_F(RootStateTest, TappedPushesOpenTheirTicketOrPhone) {
  struct Case {
    const char* what;
    nlohmann::json push;
    std::optional<api::AppLinkTarget> opens;
  };
  // The first row carries both ids, so the ticket must win, and its number 42 must come out as the
  // text "42". In the last row an empty ticket id counts as none, and without a device id nothing
  // opens.
  const Case cases[] = {
      {"ticket first", {{"ticket_id", 42}, {"device_id", "ph_work"}}, api::AppLinkTarget(api::TicketLink{"42"})},
      {"a phone", {{"device_id", "ph_work"}, {"account_id", fakecloud::kDemoAccountId}},
       api::AppLinkTarget(api::DeviceLink{"ph_work"})},
      {"an empty ticket id and no phone", {{"ticket_id", ""}, {"notification_id", "nt_x"}}, std::nullopt},
  };
  start();
  signInDemo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, or the last one, which opens nothing, would still see the link of the
    // row before.
    state->pendingLink.reset();
    root->onPushOpened(c.push);
    drainLoop();
    EXPECT_EQ(state->pendingLink, c.opens);
  }
  // Another account that is not remembered here: the target still opens, in this one.
  state->pendingLink.reset();
  root->onPushOpened({{"ticket_id", "tk_9"}, {"account_id", "acc_elsewhere"}});
  // The unknown account may take more than one drain to settle, so this waits for the link itself.
  EXPECT_TRUE(runLoopUntil([&] { return state->pendingLink.has_value(); }, 10s));
  EXPECT_EQ(state->pendingLink, api::AppLinkTarget(api::TicketLink{"tk_9"}));
}

TEST_F(RootStateTest, LinksWhileRunning) {
  start();
  // Signed out: the invitation waits for the shell.
  runnerLinks->receive("cloudphone://s/FIRST");
  drainLoop();
  EXPECT_EQ(state->pendingInvite, "FIRST");
  EXPECT_TRUE(navigation.invitations.empty());

  signInDemo();
  runnerLinks->receive("cloudphone://s/SECOND");
  drainLoop();
  // The list holds SECOND alone: signed in, an invitation goes straight to the navigation, and
  // FIRST was not shown through it on signing in.
  EXPECT_EQ(navigation.invitations, std::vector<std::string>{"SECOND"});

  // Zeroed because signing in may have told the listeners already.
  notified = 0;
  runnerLinks->receive("cloudphone://open/tickets/t_9");
  drainLoop();
  ASSERT_TRUE(state->pendingLink);
  EXPECT_EQ(std::get<api::TicketLink>(*state->pendingLink).ticketId, "t_9");
  EXPECT_GT(notified, 0);

  // An unknown link must leave the pending ticket as it is, not clear it.
  runnerLinks->receive("cloudphone://unknown");
  drainLoop();
  EXPECT_EQ(std::get<api::TicketLink>(*state->pendingLink).ticketId, "t_9");
}

TEST_F(RootStateTest, TheHooksResetTheNavigationUnlessSupportOnlyOrBeforeTheNavigator) {
  start();
  navigation.present = false;
  state->toHome("Early");
  state->toLogin();
  EXPECT_TRUE(navigation.shells.empty());
  EXPECT_EQ(navigation.entries, 0);

  navigation.present = true;
  signInDemo();
  state->toHome("Switched to Bo");
  // "Early" is absent, so a call made before the navigator was there is dropped and not replayed
  // later.
  EXPECT_EQ(navigation.shells, std::vector<std::string>{"Switched to Bo"});
  state->enterSupportOnly(api::ApiSuspension{"Suspended.", "help@x.test", std::nullopt, std::nullopt});
  state->toHome("Deletion cancelled. Your account is kept");
  EXPECT_EQ(navigation.shells.size(), 1u) << "support-only: the navigation stays as it is";
  // Support-only holds back the way to the shell but not the way to the entry, so this call still
  // counts.
  state->toLogin();
  EXPECT_EQ(navigation.entries, 1);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

TEST_F(RootStateTest, HidingTheAppClosesTheWarmPhone) {
  signInDemo();
  start(true);
  runTask(state->phones().loadDevicesWhole());
  // Looks for an online phone that is not shared from someone else. A begin may leave nothing
  // current, so the loop tries the next phone until one is warm.
  for (const models::CloudPhone& phone : state->phones().devices()) {
    if (phone.status != models::DeviceStatus::online || phone.sharedFrom) continue;
    state->warmups().begin(phone.id, WarmStage::press, false);
    if (state->warmups().current()) break;
  }
  // Without a warm phone the last check would pass while proving nothing, so the test stops here.
  ASSERT_TRUE(state->warmups().current());
  lifecycle.set(AppLifecycle::inactive);
  EXPECT_TRUE(state->warmups().current()) << "still in view";
  // No loop turn follows before the check: the phone has to be closed within the lifecycle call
  // itself.
  lifecycle.set(AppLifecycle::hidden);
  EXPECT_FALSE(state->warmups().current());
  // The closed phone's media threads were only just starting: they end before the process does.
  runLoopFor(std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace zelvo::test
