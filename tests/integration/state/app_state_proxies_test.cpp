// Saved proxies, a phone's proxy and the remembered proxies of a signed-in app state against the service double.
#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/state/proxies_store.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using fakecloud::ProxyRules;
using models::ProxyParts;
using models::RememberedProxy;
using nlohmann::json;
using test::runTask;

constexpr const char* kProxyPhone = "ph_work";

// Fills scheme, host and port and leaves the last two fields unset. That is why the expected
// bodies below have no user name when a proxy is saved and a null one when a phone's proxy is set.
api::ProxyFields proxyAt(std::string host, std::int64_t port = 8080) {
  return {"http", std::move(host), port, std::nullopt, std::nullopt};
}

// Keeps the list's order and any repeated id, because the tests compare the order of the saved
// proxies and one of them expects the same id twice.
std::vector<std::string> savedIds(const std::vector<models::SavedProxy>& saved) {
  std::vector<std::string> ids;
  for (const models::SavedProxy& proxy : saved) ids.push_back(proxy.id);
  return ids;
}

// The fixture reaches the proxies store of the signed-in state, the proxy rules of the service
// double and the local store on disk. The tests change one side and then check the other two.
class AppStateProxies : public test::SignedInState {
 protected:
  // Goes through state on every call, since one test drops the state and signs in a new one. A
  // reference kept across that would point into a destroyed object.
  ProxiesStore& proxies() { return state->proxies(); }
  ProxyRules& rules() { return cloud.proxyRules(); }
  // Reads the local store directly and goes round ProxiesStore, so a test can tell what is on disk
  // from what the store holds in memory.
  std::optional<std::string> storedRemembered(const std::string& phone) {
    return runTask(local->read(api::LocalStore::rememberedProxyKey(phone)));
  }
};

// The rows run in order on one state and build on each other. The last row still expects the
// message of the row before it, so reordering them breaks the test.
TEST_F(AppStateProxies, TheSavedListIsKeptNotKeptOrFailedWithoutReachingTheCaller) {
  runTask(proxies().addSavedProxy(proxyAt("a.example.test"), "Home"));
  struct Case {
    const char* name;
    std::optional<Answer> answer;
    std::optional<bool> kept;
    std::optional<std::string> error;
    std::size_t listed;
  };
  // A 422 sets the message and leaves the kept flag true. The 404 turns the flag to false, yet
  // neither replaces the message nor empties the list, so one proxy stays listed in every row.
  const Case cases[] = {
      {"kept", std::nullopt, true, std::nullopt, 1},
      {"failed", Answer::error(422, "proxies_down", "Saved proxies are down."), true, "Saved proxies are down.", 1},
      {"no route", Answer::error(404, "unknown", "Not found."), false, "Saved proxies are down.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.clearScripts();
    // A row without an answer leaves the route unscripted, so the double replies from the proxy
    // saved above.
    if (c.answer) cloud.script("GET", "/v1/proxies", *c.answer);
    // The counter is set to zero after subscribing, so that it covers just the load below.
    int* notices = countNotifications(proxies().changes());
    *notices = 0;
    // runTask would throw here if the refusal left the store, so getting past this line is itself
    // part of the check.
    runTask(proxies().loadSavedProxies());
    EXPECT_EQ(proxies().savedProxiesKept(), c.kept);
    EXPECT_EQ(proxies().savedProxiesError(), c.error);
    EXPECT_EQ(proxies().savedProxies().size(), c.listed);
    EXPECT_FALSE(proxies().savedProxiesLoading());
    EXPECT_EQ(*notices, 2);  // loading, then loaded
  }
  // A read that succeeds clears the last error.
  cloud.clearScripts();
  runTask(proxies().loadSavedProxies());
  EXPECT_EQ(proxies().savedProxiesError(), std::nullopt);
}

// The session case runs first because it ends with a state that is signed in again. The disposed
// state is not replaced, so nothing could follow it.
TEST_F(AppStateProxies, ALateAnswerChangesNothingOnceTheSessionEndedOrTheStateWent) {
  runTask(proxies().addSavedProxy(proxyAt("a.example.test")));
  for (bool dispose : {false, true}) {
    SCOPED_TRACE(dispose ? "disposed" : "session ended");
    // A refusal leaves a visible trace when it is applied: savedProxiesError would read "Down.".
    // An answer with an empty list could be applied without the checks below noticing.
    cloud.script("GET", "/v1/proxies", Answer::error(422, "proxies_down", "Down.").withDelay(300ms), 1);
    test::RunningTask<void> load(proxies().loadSavedProxies());
    EXPECT_TRUE(proxies().savedProxiesLoading());
    // The read has to be out before the session ends or the state is disposed, otherwise the
    // answer would not be a late one.
    ASSERT_TRUE(untilHeld());
    if (dispose) {
      state->dispose();
    } else {
      // A new session begins before the answer is let through. A check that merely asks whether
      // someone is signed in would therefore take the stale answer for its own.
      runTask(state->endSession(false));
      state->beginSession(std::string(fakecloud::kDemoAccountId));
    }
    virtualTime().advance(300ms);
    ASSERT_TRUE(test::runLoopUntil([&] { return load.done(); }, 10s));
    load.result();
    EXPECT_EQ(proxies().savedProxiesError(), std::nullopt);
    EXPECT_EQ(proxies().savedProxiesKept(), std::nullopt);
    if (!dispose) {
      EXPECT_FALSE(proxies().savedProxiesLoading());  // a disposed state is left as it was
    }
    // The proxy added at the top went with the first session, and the late refusal brings nothing
    // back.
    EXPECT_TRUE(proxies().savedProxies().empty());
  }
}

// A viewer window drops its own app state while the loop goes on; a read still out must not write into it.
TEST_F(AppStateProxies, AReadStillOutWhenTheStateGoesEndsWithoutTouchingIt) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "refused" : "answered");
    // The pass before this one destroyed the state, so the second needs a freshly signed-in one.
    if (!state) {
      state = signedInState();
    }
    cloud.script("GET", "/v1/proxies",
                 (failing ? Answer::error(422, "proxies_down", "Down.") : Answer::json({{"items", json::array()}})).withDelay(300ms),
                 1);
    test::RunningTask<void> load(proxies().loadSavedProxies());
    ASSERT_TRUE(untilHeld());
    // Destroys the store while its read is still suspended. The task itself lives on in load, and
    // from here on proxies() must not be called until a new state exists.
    state.reset();
    virtualTime().advance(300ms);
    ASSERT_TRUE(test::runLoopUntil([&] { return load.done(); }, 10s));
    EXPECT_NO_THROW(load.result());  // a refusal is the list's own state, never the caller's
  }
}

// One proxy goes through its whole life here: made, used by a phone, changed, refused deletion and
// finally deleted with the phone detached. Each step relies on the one before.
TEST_F(AppStateProxies, SavedProxiesAreMadeChangedAndDeletedWithThePhonesThatUseThem) {
  const models::SavedProxy home = runTask(proxies().addSavedProxy(proxyAt("home.example.test"), "Home"));
  const models::SavedProxy office = runTask(proxies().addSavedProxy(proxyAt("office.example.test"), "Office"));
  // The newest proxy comes first, so Office stands above Home although it was added second.
  EXPECT_EQ(savedIds(proxies().savedProxies()), (std::vector<std::string>{office.id, home.id}));
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/proxies").back().json(),
            (json{{"name", "Office"}, {"scheme", "http"}, {"host", "office.example.test"}, {"port", 8080}}));
  runTask(proxies().loadSavedProxies());

  // A phone switched to a saved proxy shows among its users once the list is read again.
  const models::ProxySaveResult used = runTask(proxies().useSavedProxy(kProxyPhone, home.id, {"intra.test"}));
  ASSERT_TRUE(used.proxy);
  EXPECT_EQ(used.proxy->proxyId, home.id);
  EXPECT_EQ(used.applied, true);
  // The phone shows up among the users through a later read, not with the answer of useSavedProxy,
  // so the loop has to run. The lambda dereferences the lookup and relies on the proxy staying
  // listed meanwhile.
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return proxies().savedProxyOrNull(home.id)->deviceIds == std::vector<std::string>{kProxyPhone}; }, 10s));

  // Taken before the update to show that a changed proxy keeps its place and is not moved to the
  // top like a new one.
  const std::vector<std::string> order = savedIds(proxies().savedProxies());
  const auto changed = runTask(proxies().updateSavedProxy(home.id, "Home 2", proxyAt("home2.example.test", 3128)));
  EXPECT_EQ(changed, std::vector<models::ProxyDeviceApply>(1));  // the one phone, without a refusal
  EXPECT_EQ(savedIds(proxies().savedProxies()), order);
  EXPECT_EQ(proxies().savedProxyOrNull(home.id)->name, "Home 2");
  EXPECT_EQ(proxies().savedProxyOrNull(home.id)->port, 3128);

  // In use: refused unless the phones are detached, and the list stays.
  EXPECT_THROW(runTask(proxies().deleteSavedProxy(home.id, false)), api::ApiException);
  EXPECT_TRUE(proxies().savedProxyOrNull(home.id));
  // With detach set, the answer has one entry for each phone that lost the proxy, here the single
  // one switched above.
  const auto deleted = runTask(proxies().deleteSavedProxy(home.id, true));
  EXPECT_EQ(deleted.size(), 1u);
  EXPECT_EQ(savedIds(proxies().savedProxies()), std::vector<std::string>{office.id});
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/proxies/{proxy}").back().query, "detach=true");
}

// Deleting has to remove every entry with the id. Erasing just the first match would leave the
// second copy on screen.
TEST_F(AppStateProxies, ASavedProxyListedTwiceIsDeletedEntirely) {
  const models::SavedProxy home = runTask(proxies().addSavedProxy(proxyAt("home.example.test"), "Home"));
  const json item{{"id", home.id}, {"name", "Home"}, {"scheme", "http"}, {"host", "h"}, {"port", 1}};
  // The scripted list holds the same proxy twice with an entry without an id between them. Loading
  // drops the middle one but does not merge the other two.
  cloud.script("GET", "/v1/proxies", Answer::json({{"items", {item, {{"id", ""}, {"host", "x"}, {"port", 2}}, item}}}), 1);
  runTask(proxies().loadSavedProxies());
  ASSERT_EQ(savedIds(proxies().savedProxies()), (std::vector<std::string>{home.id, home.id}));  // no id: left out
  runTask(proxies().deleteSavedProxy(home.id, false));
  EXPECT_TRUE(proxies().savedProxies().empty());
}

// 1203 rows make batches of 500, 500 and 203. The service numbers refused rows within a batch, so
// row 3 of the third batch has to be reported as 2 * 500 + 3 = 1003, counted from zero.
TEST_F(AppStateProxies, AnImportGoesInBatchesWithRefusedRowsNumberedInTheWholeList) {
  std::vector<ProxyParts> parts;
  for (int i = 0; i < 1203; ++i) {
    ProxyParts part{std::nullopt, "p" + std::to_string(i) + ".example.test", 1000 + i % 100, std::nullopt,
                    std::nullopt};
    // This row names its own scheme and keeps it. The others have none and take the "http" passed
    // to importSavedProxies.
    if (i == 0) part = {"socks5", "first.example.test", 1080, "user", ""};  // an empty password is not sent
    // A row without a port is still sent, with port 0, so that the numbering of the rows after it
    // does not shift. One refused row lies in the first batch and one in the third.
    if (i == 3 || i == 1003) part.port.reset();                              // refused by the service
    parts.push_back(part);
  }
  const models::ProxyImportResult result = runTask(proxies().importSavedProxies(parts, "http"));

  const auto batches = cloud.requestsTo("POST", "/v1/proxies/import");
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].json()["proxies"].size(), 500u);
  EXPECT_EQ(batches[1].json()["proxies"].size(), 500u);
  EXPECT_EQ(batches[2].json()["proxies"].size(), 203u);
  EXPECT_EQ(batches[0].json()["proxies"][0],
            (json{{"scheme", "socks5"}, {"host", "first.example.test"}, {"port", 1080}, {"username", "user"}}));
  EXPECT_EQ(batches[2].json()["proxies"][3], (json{{"scheme", "http"}, {"host", "p1003.example.test"}, {"port", 0}}));
  EXPECT_EQ(result.failed, (std::vector<std::pair<std::int64_t, std::string>>{{3, "This line is not a proxy."},
                                                                              {1003, "This line is not a proxy."}}));
  // 1203 rows less the two refused ones. The result keeps the order of the import, while the list
  // below shows the same proxies in reverse.
  ASSERT_EQ(result.saved.size(), 1201u);
  EXPECT_EQ(result.saved.front().host, "first.example.test");
  // Listed first, the last one made at the top.
  ASSERT_EQ(proxies().savedProxies().size(), 1201u);
  EXPECT_EQ(proxies().savedProxies().front().host, "p1202.example.test");
  EXPECT_EQ(proxies().savedProxies().back().host, "first.example.test");
}

// 700 rows make two batches, and the second one fails. The 500 proxies of the first exist at the
// service by then, but the list stays empty until it is read again.
TEST_F(AppStateProxies, AFailingBatchEndsTheImportAndTheEarlierOnesShowAfterTheNextRead) {
  // The number picks the import request that fails, here the second.
  rules().failImport = 2;
  std::vector<ProxyParts> parts(700, ProxyParts{"http", "p.example.test", 8080, std::nullopt, std::nullopt});
  EXPECT_THROW(runTask(proxies().importSavedProxies(parts, "http")), api::ApiException);
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/proxies/import").size(), 2u);
  EXPECT_TRUE(proxies().savedProxies().empty());
  runTask(proxies().loadSavedProxies());
  EXPECT_EQ(proxies().savedProxies().size(), 500u);
}

// The remembered proxy is kept in memory and on disk, and both have to agree after each change.
// Clearing is the one change here that leaves it in place.
TEST_F(AppStateProxies, SettingOrChoosingAPhonesProxyForgetsTheRememberedOneAndClearingKeepsIt) {
  const models::SavedProxy home = runTask(proxies().addSavedProxy(proxyAt("home.example.test"), "Home"));
  const RememberedProxy remembered{std::nullopt, "http", "old.example.test", 8080, "me", true, {"a.test"}};
  // Each row holds a function and not a started task, so its change runs after the proxy has been
  // remembered again for that row.
  struct Case {
    const char* name;
    std::function<Task<models::ProxySaveResult>()> change;
    bool forgets;
    bool leavesProxy;
  };
  const Case cases[] = {
      {"set", [&] { return proxies().saveProxy(kProxyPhone, {"b.test"}, proxyAt("new.example.test")); }, true, true},
      {"saved", [&] { return proxies().useSavedProxy(kProxyPhone, home.id); }, true, true},
      {"cleared", [&] { return proxies().clearProxy(kProxyPhone); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runTask(proxies().rememberProxy(kProxyPhone, remembered));
    EXPECT_EQ(runTask(proxies().rememberedProxy(kProxyPhone)), remembered);
    const models::ProxySaveResult result = runTask(c.change());
    // Lets work that the change left in the loop finish before the memory and the disk are looked
    // at.
    test::drainLoop();
    EXPECT_EQ(result.proxy.has_value(), c.leavesProxy);
    EXPECT_EQ(runTask(proxies().loadProxy(kProxyPhone)).has_value(), c.leavesProxy);
    EXPECT_EQ(runTask(proxies().rememberedProxy(kProxyPhone)),
              c.forgets ? std::nullopt : std::optional<RememberedProxy>(remembered));
    EXPECT_EQ(storedRemembered(kProxyPhone).has_value(), !c.forgets);
  }
  // The first request belongs to the "set" row. Unlike the body that saves a proxy, this one names
  // the missing user name as null.
  EXPECT_EQ(cloud.requestsTo("PUT", "/v1/devices/{phone}/proxy").front().json(),
            (json{{"scheme", "http"}, {"host", "new.example.test"}, {"port", 8080}, {"username", nullptr},
                  {"bypass", {"b.test"}}}));
}

// proxySwitchKept has three values: unset while no answer has shown the switch, true once one has,
// and false after the service refused it.
TEST_F(AppStateProxies, TheSwitchIsKeptOnceAnAnswerShowsItAndNotWhereTheServiceRefusesIt) {
  runTask(proxies().saveProxy(kProxyPhone, {}, proxyAt("p.example.test")));
  // The phone has a proxy, but the answer leaves out whether it is on, so nothing is learned about
  // the switch.
  rules().reportEnabled = false;
  EXPECT_TRUE(runTask(proxies().loadProxy(kProxyPhone)));
  EXPECT_EQ(proxies().proxySwitchKept(), std::nullopt);
  rules().reportEnabled = true;
  EXPECT_TRUE(runTask(proxies().loadProxy(kProxyPhone))->enabled);
  EXPECT_EQ(proxies().proxySwitchKept(), true);

  struct Case {
    ProxyRules::Switch rule;
    int status;  // 0: switched
  };
  // The order makes each row change the value: 404 takes it from true to false, an accepted switch
  // back to true, and 405 to false again.
  for (const Case c : {Case{ProxyRules::Switch::missing, 404}, Case{ProxyRules::Switch::kept, 0},
                       Case{ProxyRules::Switch::refused, 405}}) {
    SCOPED_TRACE(c.status);
    rules().proxySwitch = c.rule;
    if (c.status == 0) {
      const models::ProxySaveResult off = runTask(proxies().setProxyEnabled(kProxyPhone, false));
      EXPECT_EQ(off.applied, true);
      EXPECT_FALSE(off.proxy->enabled);
      EXPECT_EQ(proxies().proxySwitchKept(), true);
      continue;
    }
    try {
      runTask(proxies().setProxyEnabled(kProxyPhone, false));
      ADD_FAILURE() << "the refusal reached no caller";
    } catch (const api::ApiException& error) {
      EXPECT_EQ(error.status(), c.status);
    }
    EXPECT_EQ(proxies().proxySwitchKept(), false);
  }

  // The session's end keeps what belongs to this computer.
  runTask(proxies().rememberProxy(kProxyPhone, RememberedProxy{"px_9", {}, {}, 0, {}, false, {}}));
  runTask(proxies().loadSavedProxies());
  runTask(state->endSession(false));
  // What was learned about the saved list is forgotten with the session, while the switch keeps
  // the false of the last row above.
  EXPECT_EQ(proxies().savedProxiesKept(), std::nullopt);
  EXPECT_EQ(proxies().proxySwitchKept(), false);
  EXPECT_EQ(runTask(proxies().rememberedProxy(kProxyPhone))->proxyId, "px_9");
}

// The two stored texts fail in different ways: the first is not JSON at all, the second is JSON
// with a number where the host should be text.
TEST_F(AppStateProxies, ARememberedProxyUnreadableOnDiskIsReadOnlyOnce) {
  const std::string key = api::LocalStore::rememberedProxyKey(kProxyPhone);
  int index = 0;
  for (const char* stored : {"{not json", R"({"host": 5})"}) {
    SCOPED_TRACE(stored);
    // The store holds on to its first answer for a phone, so each text needs a phone of its own.
    // With a shared id the second text would never be read.
    const std::string phone = "ph_unreadable_" + std::to_string(++index);
    runTask(local->write(api::LocalStore::rememberedProxyKey(phone), stored));
    EXPECT_EQ(runTask(proxies().rememberedProxy(phone)), std::nullopt);
    // Now readable on disk, but the answer of the first read stands for this state's life.
    runTask(local->write(api::LocalStore::rememberedProxyKey(phone), R"({"proxy_id": "px_1", "bypass": []})"));
    EXPECT_EQ(runTask(proxies().rememberedProxy(phone)), std::nullopt);
  }
  // This phone has not been asked for in this test yet, so its entry does come from disk. Fields
  // missing from the text are left empty, and the port becomes 0.
  runTask(local->write(key, R"({"proxy_id": "px_1", "bypass": ["a.test"]})"));
  EXPECT_EQ(runTask(proxies().rememberedProxy(kProxyPhone)),
            (RememberedProxy{"px_1", {}, {}, 0, {}, false, {"a.test"}}));
}

}  // namespace
}  // namespace zelvo
