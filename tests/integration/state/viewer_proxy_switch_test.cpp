// The viewer's proxy switch against the service double: off by the service's switch or by removing the proxy, on
// from what was remembered, from a picked saved proxy or through the proxy page.
#include <gtest/gtest.h>

#include "core/state/proxies_store.h"
#include "core/viewer/viewer_proxy_switch.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using fakecloud::ProxyRules;
using models::RememberedProxy;
using test::runTask;
using viewer::ProxyToast;
using viewer::ViewerProxySwitch;

// Drives the viewer's proxy switch through toggle and refresh and compares its state, its
// questions and toasts, and the requests the double received. The callbacks that makeSwitch hands
// over stand in for the dialogs: they record what they were given and answer from fixture fields,
// so a test sets those fields before the toggle that reads them. The phone's proxy is arranged
// through the proxies store, the service's behaviour through rules and scripts. Delayed answers
// run on the virtual clock, so such a test waits until the answer is held and then moves the clock
// on.
constexpr const char* kSwitchPhone = "ph_work";

class ViewerProxySwitchTest : public test::SignedInState {
 protected:
  ProxiesStore& proxies() { return state->proxies(); }
  ProxyRules& rules() { return cloud.proxyRules(); }

  std::unique_ptr<ViewerProxySwitch> makeSwitch() {
    // The callbacks point back at the fixture. Each test keeps its switch in a local variable,
    // which goes before the fixture does.
    ViewerProxySwitch::Asks asks;
    asks.confirmOff = [this](viewer::ProxyOffQuestion question) -> Task<bool> {
      questions.push_back(question.message);
      destructive.push_back(question.destructive);
      // Read when the question is put, not when the switch is made, so a test may change the
      // answer between two toggles.
      co_return confirm;
    };
    asks.pick = [this](std::vector<models::SavedProxy> saved) -> Task<std::optional<std::string>> {
      offered = saved.size();
      co_return pick;
    };
    asks.openPage = [this](std::optional<RememberedProxy> restore) -> Task<void> {
      // Opening the page only leaves a record and sets no proxy. An empty entry means the page was
      // opened with nothing to restore.
      pages.push_back(restore);
      co_return;
    };
    asks.toast = [this](const ProxyToast& toast) { toasts.push_back(toast); };
    return std::make_unique<ViewerProxySwitch>(proxies(), kSwitchPhone, std::move(asks));
  }
  // Goes through the store, not the switch. Whether a password is given decides later if a removal
  // is marked destructive and if turning it on again needs the page.
  void setOwnProxy(bool password) {
    runTask(proxies().saveProxy(kSwitchPhone, {"a.test"},
                                {"http", "own.example.test", 8080, std::string("me"),
                                 password ? std::optional<std::string>("secret") : std::nullopt}));
  }

  bool confirm = true;
  std::optional<std::string> pick;
  std::vector<std::string> questions;
  std::vector<bool> destructive;
  std::size_t offered = 0;
  std::vector<std::optional<RememberedProxy>> pages;
  std::vector<ProxyToast> toasts;
};

TEST_F(ViewerProxySwitchTest, OffByTheServicesSwitchThenBackOn) {
  setOwnProxy(true);
  auto proxySwitch = makeSwitch();
  runTask(proxySwitch->refresh());
  ASSERT_TRUE(proxySwitch->loaded());
  EXPECT_EQ(viewer::proxyLabel(proxySwitch->look()), "Proxy: On");

  runTask(proxySwitch->toggle());
  // The proxy is still there, only disabled. On the removal path tested further down, proxy()
  // itself becomes empty.
  EXPECT_FALSE(proxySwitch->proxy()->enabled);
  EXPECT_TRUE(questions.empty()) << "the switch asks nothing";
  EXPECT_EQ(toasts.back(), (ProxyToast{"Direct connection", false}));
  EXPECT_EQ(viewer::proxyLabel(proxySwitch->look()), "Proxy: Off");

  runTask(proxySwitch->toggle());
  EXPECT_TRUE(proxySwitch->proxy()->enabled);
  EXPECT_EQ(toasts.back(), (ProxyToast{"Proxy in use", false}));
  // One PATCH for off and one for on.
  EXPECT_EQ(cloud.requestsTo("PATCH", "/v1/devices/{phone}/proxy").size(), 2u);
}

// The viewer spawns a read on its own: the viewer may close meanwhile, and a viewer window takes its app state with it.
TEST_F(ViewerProxySwitchTest, AReadStillOutWhenTheSwitchOrTheStateGoesEndsWithoutTouchingEither) {
  setOwnProxy(false);
  // The round that ends the state has to be the last, because makeSwitch takes the proxies store
  // from it.
  for (bool stateGoes : {false, true}) {
    SCOPED_TRACE(stateGoes ? "the switch and the state go" : "the switch goes");
    cloud.script("GET", "/v1/devices/{phone}/proxy",
                 [this](const fakecloud::Request& request) { return cloud.routedAnswer(request).withDelay(300ms); }, 1);
    auto proxySwitch = makeSwitch();
    test::RunningTask<void> reading(proxySwitch->refresh());
    // The request has to be held by the double before the switch goes; only then does moving the
    // clock by 300 ms release its answer.
    ASSERT_TRUE(untilHeld());
    proxySwitch.reset();
    // The client stays alive, so the answer still arrives, but the state that asked for it is
    // gone.
    if (stateGoes) state.reset();
    clock->advance(300ms);
    ASSERT_TRUE(test::runLoopUntil([&] { return reading.done(); }, 10s));
    // Being done is not enough, since a read can also end by throwing.
    EXPECT_NO_THROW(reading.result());
  }
}

TEST_F(ViewerProxySwitchTest, WithoutTheSwitchTheProxyIsRemovedAfterAskingAndComesBackFromWhatWasRemembered) {
  struct Case {
    const char* what;
    ProxyRules::Switch rule;
    bool password;
    bool destructive;
    bool pageToRestore;  // the password must be typed again
  };
  const Case cases[] = {
      {"missing route, with a password", ProxyRules::Switch::missing, true, true, true},
      {"refused, without a password", ProxyRules::Switch::refused, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both rules make the service's own switch unusable, one as a missing route and one as a
    // refusal, and both must lead to the same removal.
    rules().proxySwitch = c.rule;
    setOwnProxy(c.password);
    // The recordings outlive a round, and the checks below expect exactly one question and at most
    // one page. Toasts can stay, as only the last is looked at.
    questions.clear();
    destructive.clear();
    pages.clear();
    auto proxySwitch = makeSwitch();
    runTask(proxySwitch->toggle());  // reads first, then switches
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], c.destructive ? "Its password will need to be typed again to turn it back on."
                                          : "The phone connects directly. You can turn it back on from here.");
    EXPECT_EQ(destructive[0], c.destructive);
    EXPECT_FALSE(proxySwitch->proxy());
    EXPECT_TRUE(proxySwitch->hasRemembered());
    // The remembered entry notes that there was a password; this is what sends the next toggle to
    // the page instead of straight to the service.
    EXPECT_EQ(runTask(proxies().rememberedProxy(kSwitchPhone))->hasPassword, c.password);
    EXPECT_EQ(toasts.back(), (ProxyToast{"Direct connection", false}));
    EXPECT_FALSE(proxySwitch->notSetUp());

    runTask(proxySwitch->toggle());
    if (c.pageToRestore) {
      ASSERT_EQ(pages.size(), 1u);
      ASSERT_TRUE(pages[0]);
      EXPECT_EQ(pages[0]->host, "own.example.test");
      EXPECT_FALSE(proxySwitch->proxy()) << "no silent request without the password";
    } else {
      EXPECT_TRUE(pages.empty());
      ASSERT_TRUE(proxySwitch->proxy());
      EXPECT_EQ(proxySwitch->proxy()->host, "own.example.test");
      EXPECT_EQ(proxySwitch->proxy()->bypass, std::vector<std::string>{"a.test"});
      // Turning the proxy on again uses up what was remembered.
      EXPECT_FALSE(proxySwitch->hasRemembered());
      EXPECT_EQ(toasts.back(), (ProxyToast{"Proxy in use", false}));
    }
  }
  // Declined: nothing changes.
  setOwnProxy(false);
  // The last case's refusing rule is still in force, so this toggle does reach the question.
  confirm = false;
  auto proxySwitch = makeSwitch();
  runTask(proxySwitch->toggle());
  EXPECT_TRUE(proxySwitch->proxy());
  EXPECT_FALSE(proxySwitch->busy());
}

TEST_F(ViewerProxySwitchTest, OnFromASavedProxyThePickSheetOrThePage) {
  // The steps below share one switch and build on each other, so the phone must start without a
  // proxy.
  runTask(proxies().clearProxy(kSwitchPhone));
  // Nothing remembered, no saved proxies: the page at once.
  auto proxySwitch = makeSwitch();
  runTask(proxySwitch->refresh());
  EXPECT_TRUE(proxySwitch->notSetUp());
  EXPECT_EQ(viewer::proxyLabel(proxySwitch->look()), "Proxy: not set up");
  runTask(proxySwitch->toggle());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(pages[0]);

  // A remembered saved proxy that the service no longer knows: forgotten, then the sheet; its last row the page.
  const models::SavedProxy home = runTask(proxies().addSavedProxy({"http", "home.example.test", 3128, {}, {}}, "Home"));
  // No saved proxy has this id: the only one added is "Home".
  runTask(proxies().rememberProxy(kSwitchPhone, RememberedProxy{"px_gone", {}, {}, 0, {}, false, {}}));
  runTask(proxies().loadSavedProxies());
  pick = std::string(ViewerProxySwitch::kSetUp);
  runTask(proxySwitch->toggle());
  EXPECT_EQ(offered, 1u);
  EXPECT_EQ(pages.size(), 2u);
  // The stale entry is dropped even though the page set nothing up.
  EXPECT_FALSE(runTask(proxies().rememberedProxy(kSwitchPhone)));

  // A saved proxy picked in the sheet.
  pick = home.id;
  runTask(proxySwitch->toggle());
  ASSERT_TRUE(proxySwitch->proxy());
  // The phone's proxy refers to the saved one by its id.
  EXPECT_EQ(proxySwitch->proxy()->proxyId, home.id);
  EXPECT_EQ(toasts.back(), (ProxyToast{"Proxy in use", false}));

  // A remembered saved proxy that still exists comes back without a sheet.
  runTask(proxies().clearProxy(kSwitchPhone));
  runTask(proxies().rememberProxy(kSwitchPhone, RememberedProxy{home.id, {}, {}, 0, {}, false, {"b.test"}}));
  // The proxy was cleared through the store, so the switch reads again before it is asked to turn
  // on.
  runTask(proxySwitch->refresh());
  // "Home" is still saved, so a sheet would set this to 1.
  offered = 0;
  runTask(proxySwitch->toggle());
  EXPECT_EQ(offered, 0u);
  ASSERT_TRUE(proxySwitch->proxy());
  EXPECT_EQ(proxySwitch->proxy()->bypass, std::vector<std::string>{"b.test"});
}

TEST_F(ViewerProxySwitchTest, AMissingRouteHidesItAndTapsWaitForAReadOrASwitch) {
  cloud.script("GET", "/v1/devices/{phone}/proxy", Answer::error(404, "unknown", "Not found."));
  auto proxySwitch = makeSwitch();
  runTask(proxySwitch->refresh());
  EXPECT_TRUE(proxySwitch->unsupported());
  EXPECT_TRUE(proxySwitch->look().unsupported);
  // With the route missing a tap does nothing, not even open the page.
  runTask(proxySwitch->toggle());
  EXPECT_TRUE(pages.empty());

  // Otherwise the scripted 404 could also meet the requests of the second switch.
  cloud.clearScripts();
  setOwnProxy(false);
  auto second = makeSwitch();
  runTask(second->refresh());
  cloud.script("PATCH", "/v1/devices/{phone}/proxy", Answer::json({{"proxy", nullptr}}).withDelay(std::chrono::milliseconds(200)));
  test::RunningTask<void> first(second->toggle());
  test::drainLoop();
  EXPECT_TRUE(second->busy());
  EXPECT_TRUE(second->look().switching);
  // This returns while the first toggle still waits for its answer. If it queued behind it, it
  // would hang, as nothing moves the clock here.
  runTask(second->toggle());  // ignored while switching
  ASSERT_TRUE(untilHeld());
  // 250 ms is past the scripted 200 ms, so the held answer is let go.
  clock->advance(std::chrono::milliseconds(250));
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done(); }));
  first.result();
  EXPECT_FALSE(second->busy());
  EXPECT_EQ(cloud.requestsTo("PATCH", "/v1/devices/{phone}/proxy").size(), 1u);

  // A service error ends in a toast with its message and the switch as it was.
  cloud.script("PATCH", "/v1/devices/{phone}/proxy", Answer::error(422, "proxy_busy", "The proxy is busy."));
  runTask(second->toggle());
  // The second field is true for a failure, where the successful switches above have false.
  EXPECT_EQ(toasts.back(), (ProxyToast{"The proxy is busy.", true}));
  EXPECT_FALSE(second->busy());
}

}  // namespace
}  // namespace zelvo
