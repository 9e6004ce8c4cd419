// The warm-up of a phone about to be opened: its allowances, its closes and a background session, against the
// service double.

#include <gtest/gtest.h>

#include <algorithm>

#include "../api/endpoint_fixture.h"
#include "core/api/api_config.h"
#include "core/api/video_codec_choice.h"
#include "core/state/phone_warmups.h"
#include "core/util/debug_log.h"
#include "core/util/listenable.h"
#include "cloud/probe_site.h"
#include "gateway/gateway_server.h"
#include "support/phone_on_loopback.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using models::CloudPhone;
using models::DeviceStatus;

// The app state as the warm-up sees it, set by each test.
class Host : public WarmupHost, public Listenable {
 public:
  explicit Host(api::CloudPhoneApi& api) : api_(api) {}

  bool signedIn() const override { return signedInFlag; }
  // Hands out a copy, so a warm-up sees a test's later edit only when it asks again.
  std::optional<CloudPhone> deviceOrNull(const std::string& id) const override {
    auto found = phones.find(id);
    return found == phones.end() ? std::nullopt : std::optional<CloudPhone>(found->second);
  }
  // Phones count as settled unless a test lists them, which keeps the ordinary case free of setup.
  bool phoneSettled(const CloudPhone& phone) const override { return !unsettled.contains(phone.id); }
  int openViewers() const override { return viewers; }
  bool hasFrameReport(const std::string& id) const override { return watched.contains(id); }
  std::vector<models::Region> regions() const override { return regionList; }
  api::CloudPhoneApi& api() override { return api_; }
  bool lowLatencyAudio() const override { return false; }
  ScopedConnection listen(std::function<void()> changed) override { return addListener(std::move(changed)); }

  // An id added again replaces the earlier record. Fields other than id and status keep their
  // defaults, so a test that needs a region or an owner sets it afterwards.
  void add(const std::string& id, DeviceStatus status = DeviceStatus::online) {
    CloudPhone phone;
    phone.id = id;
    phone.status = status;
    phones[id] = phone;
  }
  // Editing the public fields tells nobody; a test calls this when the warm-ups should look at
  // their phone again.
  void changed() { notifyListeners(); }

  bool signedInFlag = true;
  std::map<std::string, CloudPhone> phones;
  std::set<std::string> unsettled;
  std::set<std::string> watched;
  std::vector<models::Region> regionList;
  int viewers = 0;

 private:
  api::CloudPhoneApi& api_;
};

class Warmups : public api::test::Endpoints {
 protected:
  // Seven phones, one more than may be warmed within a minute.
  Warmups() {
    for (const char* id : {"p1", "p2", "p3", "p4", "p5", "p6", "p7"}) host.add(id);
  }
  // The warm-ups go first, while the host, clock and log they use still exist. Moving time on and
  // draining the loop then lets work they left on the virtual clock run out before the members go.
  ~Warmups() override {
    warmups.reset();
    time.clock.advance(11s);
    test::drainLoop();
  }

  // Matches the whole line, so the reason and the milliseconds in it are checked as well.
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  std::string current() const { return warmups->current() ? warmups->current()->deviceId : ""; }

  // The order of these members matters: the warm-ups are built from the host and the clock, so
  // both come before them. The log sink comes last and is destroyed first, so no line is written
  // to a log that is gone.
  test::VirtualTime time;
  Host host{*api};
  std::unique_ptr<PhoneWarmups> warmups = std::make_unique<PhoneWarmups>(host, time.clock);
  std::vector<std::string> log;
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

// The phones begin at 0, 1, 2, 3, 4 and 5 s, which leaves the clock at 6 s with the minute's
// allowance used up.
TEST_F(Warmups, SixPhonesAMinuteAndEachPhoneOnceIn15Seconds) {
  for (const char* id : {"p1", "p2", "p3", "p4", "p5", "p6"}) {
    warmups->begin(id, WarmStage::press, false);
    EXPECT_EQ(current(), id);
    time.clock.advance(1s);
  }
  // Only one phone is warm at a time: beginning p2 a second later closed p1.
  EXPECT_TRUE(logged("warm[p1]: closed after 1000 ms (another phone)"));
  warmups->begin("p7", WarmStage::press, false);
  EXPECT_TRUE(logged("warm[p7]: not loading ahead, too many just now"));
  // A refused phone does not push out the one already warm.
  EXPECT_EQ(current(), "p6");

  // With nothing warm any more, the refusal of p6 can come only from its own 15 seconds; it began
  // one second ago.
  warmups->closeAll("test");
  warmups->begin("p6", WarmStage::press, false);
  EXPECT_TRUE(logged("warm[p6]: not loading ahead, asked just now"));
  // From 6 s to 61 s: p1's start at 0 s has left the minute, which makes room for p7.
  time.clock.advance(55s);  // the first warm-up is a minute old
  warmups->begin("p7", WarmStage::press, false);
  EXPECT_EQ(current(), "p7");
  EXPECT_TRUE(logged("warm[p7]: loading ahead (press)"));
}

TEST_F(Warmups, PhonesThatMustNotBeWarmedSayWhy) {
  host.add("off", DeviceStatus::offline);
  host.add("serviced", DeviceStatus::maintenance);
  host.add("shared");
  host.phones["shared"].sharedFrom = models::SharedFrom{"s1", "owner@example.test"};
  host.add("loading");
  host.unsettled.insert("loading");
  host.add("watched");
  host.watched.insert("watched");
  // Each phone breaks a single condition, so the logged reason names the check that stopped it.
  const std::pair<const char*, const char*> cases[] = {{"off", "not online"},
                                                       {"serviced", "in maintenance"},
                                                       {"shared", "somebody else's phone"},
                                                       {"loading", "not known yet"},
                                                       {"watched", "being watched"}};
  for (const auto& [id, reason] : cases) {
    warmups->begin(id, WarmStage::press, false);
    EXPECT_TRUE(logged("warm[" + std::string(id) + "]: not loading ahead, " + reason)) << id;
  }
  // From here on p1 itself is fit to be warmed and only the state of the whole app stands in the
  // way. The viewer count goes back to 0 before signing out, so that each reason is seen alone.
  host.viewers = 1;
  warmups->begin("p1", WarmStage::press, false);
  EXPECT_TRUE(logged("warm[p1]: not loading ahead, a phone is open here"));
  host.viewers = 0;
  host.signedInFlag = false;
  warmups->begin("p1", WarmStage::press, false);
  EXPECT_TRUE(logged("warm[p1]: not loading ahead, not signed in"));
  EXPECT_EQ(current(), "");
}

// Each part begins a new phone after the one before has closed, so none of the closes can be put
// down to "another phone".
TEST_F(Warmups, AWarmPhoneClosesWhenNobodyOpensItOrItsPhoneChanges) {
  warmups->begin("p1", WarmStage::press, false);
  time.clock.advance(29s);
  EXPECT_EQ(current(), "p1");
  time.clock.advance(1s);
  EXPECT_TRUE(logged("warm[p1]: closed after 30000 ms (nobody opened it)"));
  EXPECT_EQ(current(), "");

  warmups->begin("p2", WarmStage::press, false);
  // Moves the warm-up past the press stage, so the end of the press that follows is ignored. For
  // p3 below, still in that stage, the same call closes it.
  warmups->opening("p2");
  warmups->pressEnded("p2");
  EXPECT_EQ(current(), "p2") << "past the press stage the press no longer matters";
  // The status alone closes nothing; the warm-ups notice it through `changed()`. The clock has not
  // moved since the phone began, hence 0 ms.
  host.phones["p2"].status = DeviceStatus::stopping;
  host.changed();
  EXPECT_TRUE(logged("warm[p2]: closed after 0 ms (phone is stopping)"));

  warmups->begin("p3", WarmStage::press, false);
  warmups->pressEnded("p3");
  EXPECT_TRUE(logged("warm[p3]: closed after 0 ms (press ended)"));

  warmups->begin("p4", WarmStage::press, false);
  warmups->didChangeAppLifecycleState(AppLifecycle::hidden);
  EXPECT_TRUE(logged("warm[p4]: closed after 0 ms (app hidden)"));
}

TEST_F(Warmups, TheViewerTakesOnlyThePhoneItOpens) {
  warmups->begin("p1", WarmStage::press, false);
  // Asking for a different phone yields nothing and also closes the warm one, so p1 does not
  // linger beside the viewer's phone.
  EXPECT_EQ(warmups->take("p2"), nullptr);
  EXPECT_TRUE(logged("warm[p1]: closed after 0 ms (another phone is opening)"));

  warmups->begin("p2", WarmStage::press, false);
  auto warm = warmups->take("p2");
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(warm->stage, WarmStage::opening);
  EXPECT_EQ(current(), "") << "without a background session the viewer owns link and media at once";
  EXPECT_TRUE(warm->connection->isParked());
  EXPECT_TRUE(warm->media->isParked());
  // Past the 30 seconds after which an unopened phone is closed: once taken, that limit no longer
  // applies.
  time.clock.advance(31s);
  EXPECT_FALSE(logged("warm[p2]: closed after 30000 ms (nobody opened it)"));
  // The taker owns both parts now, so the test has to dispose of them itself, media before the
  // connection.
  test::runTask(warm->media->dispose());
  test::runTask(warm->connection->dispose());
}

// A phone's first warm-up knows no gateway of its own yet and guesses its region's servers from the probe address.
TEST_F(Warmups, TheFirstWarmUpOpensItsSocketAheadOnTheRegionsServers) {
  test::PhoneOnLoopback phone(cloud, api->streaming());
  models::Region region;
  region.code = "eu-west";
  region.probeUrl = fakecloud::probeAddress(cloud, "eu-west");
  host.regionList = {region};
  host.add("ph_work");
  // The region code links the phone to the entry in `regionList`, whose probe address leads to the
  // servers.
  host.phones["ph_work"].region.code = "eu-west";

  warmups->begin("ph_work", WarmStage::press, false);
  const std::string servers = fakecloud::probeOrigin(cloud).substr(std::string("http://").size());
  const std::string opened = "gateway: open to " + servers + " before its ticket";
  ASSERT_TRUE(test::runLoopUntil([&] {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(opened); });
  })) << "the socket opened ahead went to the probe's path, not to the gateway";
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("would not pre-connect") != std::string::npos;
  }));
  // Closes the warm-up while the loopback phone, a local of this test, still exists; the fixture's
  // destructor would run only after it is gone.
  warmups->closeAll("test");
}

// One real background session: the phone answers over WebRTC, but the gateway lacks "background_sessions".
TEST_F(Warmups, AGatewayWithoutBackgroundSessionsPausesThemForTenMinutes) {
  test::PhoneOnLoopback phone(cloud, api->streaming());
  fakecloud::GatewayServer& gateway = phone.gateway;
  // The list leaves out "background_sessions", which the client finds out only once it has reached
  // the gateway.
  gateway.script().capabilities = {"auth_message", "multi_touch"};
  // Keeps ICE on the loopback interface, where the phone answers, and sends sound to GStreamer's
  // `fakesink`, which discards it, so no audio device is needed.
  warmups->mediaOptions = {.keepIceOnLoopback = true, .audioSink = "fakesink"};
  for (const char* id : {"ph_work", "ph_social"}) host.add(id);
  // Counts requests over all phones, since the path is the route's pattern and not one phone's
  // address.
  auto backgroundAsks = [&] { return cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").size(); };

  warmups->begin("ph_work", WarmStage::details, true);
  EXPECT_TRUE(logged("warm[ph_work]: asking for a background session"));
  // The warm-up closes by itself here. The connection is a real one, so the wait is given up to 30
  // seconds.
  ASSERT_TRUE(test::runLoopUntil([&] { return current().empty(); }, 30s));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("warm[ph_work]: closed after") && line.ends_with("(the gateway does not have them)");
  }));
  // The session that was opened in vain must also be ended at the service, not just dropped here.
  ASSERT_TRUE(test::runLoopUntil([&] { return !cloud.requestsTo("DELETE", "/v1/sessions/{session}").empty(); }));
  EXPECT_EQ(backgroundAsks(), 1u);
  EXPECT_EQ(api->streaming().gateways.lastGatewayFor["ph_work"], cloud.gatewayUrl());

  // A different phone, which shows that the pause holds for background sessions as a whole and not
  // just for the phone that met the gateway.
  warmups->begin("ph_social", WarmStage::details, true);
  EXPECT_EQ(current(), "ph_social") << "warmed without a session";
  // Gives a request sent by mistake the chance to arrive before the count is compared.
  test::drainLoop();
  EXPECT_EQ(backgroundAsks(), 1u);
  warmups->closeAll("test");

  // Ten minutes end the pause. The warm-up was closed just before, so the next `begin` starts
  // afresh and may ask again.
  time.clock.advance(600s);
  warmups->begin("ph_social", WarmStage::details, true);
  EXPECT_TRUE(logged("warm[ph_social]: asking for a background session"));
  EXPECT_TRUE(test::runLoopUntil([&] { return backgroundAsks() == 2u; }));
  warmups->closeAll("test");
  // Two in all, one for each session asked for.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("DELETE", "/v1/sessions/{session}").size() == 2; }));
  // The close reads its answer before the warm-ups go.
  EXPECT_TRUE(test::runLoopUntilIdle([&] { return warmups->work().pendingNames(); }));
  // Done here and not left to the fixture's destructor, because the phone and its gateway are
  // locals that go first. The destructor then finds an empty pointer, and resetting that does
  // nothing.
  warmups.reset();
  time.clock.advance(11s);
  test::drainLoop();
}

}  // namespace
}  // namespace zelvo
