/*
 * Runs the viewer window's boot from the handoff to its end, with the test playing the main
 * window. JSON lines go in through link._line, and what the window sends back gathers in `lines`.
 * Account requests go to a local FakeCloud, while waits run on a virtual clock. A boot is over
 * once booted() is ready, after a failure too, so tests wait for that before they compare
 * messages, error and phone id. The store and the cache and data folders lie in one temporary
 * folder, which is searched for tokens that must not be written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/util/virtual_clock.h"
#include "core/viewer_window/viewer_link.h"
#include "core/viewer_window/viewer_window_state.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

using nlohmann::json;
using test::runLoopUntil;

class ViewerWindowBoot : public ::testing::Test {
 protected:
  // Set before any test calls start(), so whatever looks up these folders during a boot lands
  // inside the temporary one.
  ViewerWindowBoot() {
    env.set("XDG_CACHE_HOME", (temp.path() / "cache").string());
    env.set("XDG_DATA_HOME", (temp.path() / "data").string());
  }
  ~ViewerWindowBoot() override {
    // The window state goes while the link, clock and cloud it works with still stand; the short
    // loop run then lets leftover work finish before they go as well.
    boot.reset();
    test::runLoopFor(std::chrono::milliseconds(100));
  }

  // Can be called again after boot.reset(): the new state takes the same link, clock and store
  // folder, so `lines` and `rebuilds` carry over unless cleared.
  void start(bool standby = false) {
    ViewerWindowView view;
    view.rebuild = [this] { ++rebuilds; };
    boot = std::make_unique<ViewerWindowState>(
        link, standby, std::move(view), clock,
        api::LocalStore(std::make_shared<api::FileKeyValueStore>(temp.path() / "local")));
    boot->start();
  }
  // Each call signs in anew, so a call made after expireAccessTokens() gives a token that still
  // works.
  std::string token() { return cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId)).accessToken; }
  // Takes the handoff by value because it adds the type field before sending it as one line.
  void open(json handoff) {
    handoff["type"] = "open";
    link._line(handoff.dump());
  }
  bool booted() { return runLoopUntil([&] { return boot->booted().isReady(); }, std::chrono::seconds(20)); }
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    // A line without a type is listed as an empty string; one that is not JSON throws and fails
    // the test.
    for (const std::string& line : lines) out.push_back(json::parse(line).value("type", ""));
    return out;
  }
  bool sentType(const std::string& type) const {
    const auto all = types();
    return std::find(all.begin(), all.end(), type) != all.end();
  }
  // Whether any file below the test's folder holds `text`.
  bool onDisk(const std::string& text) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (bytes.str().find(text) != std::string::npos) return true;
    }
    return false;
  }

  VirtualClock clock{SystemClock().now()};
  test::ScopedEnv env;
  test::TempFolder temp;
  fakecloud::FakeCloud cloud;
  std::vector<std::string> lines;
  // Its callback appends to `lines` and it is given the clock, so both are declared above it.
  // `boot` comes last and is therefore destroyed first.
  ViewerLink link{[this](std::string_view line) { lines.emplace_back(line); }, clock};
  int rebuilds = 0;
  std::unique_ptr<ViewerWindowState> boot;
};

TEST_F(ViewerWindowBoot, WithoutStandbyTheHandoffWaitEndsAfterFifteenSecondsWithFailed) {
  start();
  // One millisecond short of the limit nothing may have been sent; the single one added below
  // makes 15000 and ends the wait.
  clock.advance(std::chrono::milliseconds(14999));
  test::drainLoop();
  EXPECT_FALSE(sentType("failed"));
  EXPECT_FALSE(boot->_error());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(booted());
  EXPECT_EQ(types(), (std::vector<std::string>{"failed"}));
  EXPECT_EQ(json::parse(lines.back())["reason"], "could not reach your account");
  EXPECT_EQ(boot->_error(), ViewerWindowState::kCouldNotReach);
  EXPECT_FALSE(boot->_phoneId());
}

TEST_F(ViewerWindowBoot, StandbyWaitsWithoutLimitThenShowsTheHandedPhone) {
  start(true);
  // Forty times the 15 s limit of a start without standby, and still no line may be sent.
  clock.advance(std::chrono::minutes(10));
  test::drainLoop();
  EXPECT_TRUE(lines.empty());
  const std::string bearer = token();
  open({{"deviceId", "ph_work"}, {"baseUrl", cloud.origin()}, {"accessToken", bearer}});
  ASSERT_TRUE(booted());
  EXPECT_EQ(types(), (std::vector<std::string>{"ready"}));
  EXPECT_EQ(boot->_phoneId(), "ph_work");
  EXPECT_FALSE(boot->_error());
}

TEST_F(ViewerWindowBoot, TheBorrowedBearerReachesTheServiceAndNeverTheDisk) {
  start();
  const std::string bearer = token();
  open({{"deviceId", "ph_work"}, {"baseUrl", cloud.origin()}, {"accessToken", bearer},
        {"warmUrl", "wss://gw.example.test/ping"}});
  ASSERT_TRUE(booted());
  ASSERT_EQ(boot->_phoneId(), "ph_work");
  EXPECT_EQ(boot->_warmUrl(), "wss://gw.example.test/ping");
  const auto lists = cloud.requestsTo("GET", "/v1/devices");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.front().header("authorization"), "Bearer " + bearer);
  // Gives late writes time to land, or the disk search could pass too early.
  test::runLoopFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(onDisk(bearer));
}

TEST_F(ViewerWindowBoot, ARefusedTokenAsksTheMainWindowAndANullAnswerEndsTheSession) {
  start();
  open({{"deviceId", "ph_work"}, {"baseUrl", cloud.origin()}, {"accessToken", token()}});
  ASSERT_TRUE(booted());
  AppState& state = *boot->_state();
  ASSERT_TRUE(state.signedIn());
  // Emptied so that sentType sees only what follows; the boot's own messages are still in the
  // list.
  lines.clear();

  // The order matters: expiring comes first, since a token signed in before it would be expired
  // too.
  cloud.accounts().expireAccessTokens();
  const std::string fresh = token();
  test::RunningTask renewed(state.phones().loadDevicesWhole());
  // The refused load stays open while the window asks for a token. The line below answers it, and
  // the load then ends without an error.
  ASSERT_TRUE(runLoopUntil([&] { return sentType("need_token"); }));
  link._line(json{{"type", "token"}, {"accessToken", fresh}}.dump());
  ASSERT_TRUE(runLoopUntil([&] { return renewed.done(); }));
  EXPECT_NO_THROW(renewed.result());
  // The last list request is the repeated one, so it must carry the new bearer.
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices").back().header("authorization"), "Bearer " + fresh);
  EXPECT_TRUE(state.signedIn());

  lines.clear();
  cloud.accounts().expireAccessTokens();
  test::RunningTask refused(state.phones().loadDevicesWhole());
  ASSERT_TRUE(runLoopUntil([&] { return sentType("need_token"); }));
  link._line(R"({"type":"token","accessToken":null})");
  // Both are waited for together, so the test does not depend on whether the load or the session
  // ends first.
  ASSERT_TRUE(runLoopUntil([&] { return refused.done() && !state.signedIn(); }));
  EXPECT_FALSE(onDisk(fresh));
}

TEST_F(ViewerWindowBoot, APhoneMissingFromTheAccountShowsItsMessageWithoutFailed) {
  start();
  // A record of another phone is no seed.
  open({{"deviceId", "ph_gone"}, {"baseUrl", cloud.origin()}, {"accessToken", token()},
        {"phone", {{"id", "ph_work"}, {"name", "Work phone"}, {"status", "online"}}}});
  ASSERT_TRUE(booted());
  EXPECT_EQ(boot->_error(), ViewerWindowState::kPhoneGone);
  EXPECT_FALSE(boot->_phoneId());
  // The service did answer, so this is not a failed boot: neither "ready" nor "failed" goes to the
  // main window.
  EXPECT_TRUE(types().empty());
  EXPECT_FALSE(boot->_state()->phones().viewerSeeded());
}

TEST_F(ViewerWindowBoot, AServiceAddressTheTokenMayNotGoToFailsTheBoot) {
  start();
  for (const char* address : {"http://api.example.test", "ftp://127.0.0.1", "not an address"}) {
    SCOPED_TRACE(address);
    lines.clear();
    // The earlier window state goes before start() builds the next one on the same link.
    boot.reset();
    start();
    open({{"deviceId", "ph_work"}, {"baseUrl", address}, {"accessToken", "secret-token"}});
    ASSERT_TRUE(booted());
    EXPECT_EQ(types(), (std::vector<std::string>{"failed"}));
    EXPECT_EQ(boot->_error(), ViewerWindowState::kCouldNotReach);
    EXPECT_EQ(boot->_state(), nullptr) << "no client was made with the token";
  }
}

TEST_F(ViewerWindowBoot, AFailedAccountLoadAfterASeededShowTakesThePhoneAwayAndPausesBeforeFailed) {
  start();
  // Scripted without a count, so the 500 stays in force however often the list is read.
  cloud.script("GET", "/v1/devices", fakecloud::Answer::empty(500));
  json phone = {{"id", "ph_work"},   {"name", "Work phone"},
                {"status", "online"}, {"renews", "2026-02-01T00:00:00Z"},
                {"region", {{"code", "eu-west"}}}, {"plan", {{"id", "pro"}, {"name", "Pro"}}}};
  // The record's id matches deviceId, so the phone can be shown from it and "ready" is sent before
  // the account load has failed.
  open({{"deviceId", "ph_work"}, {"baseUrl", cloud.origin()}, {"accessToken", token()}, {"phone", phone}});
  ASSERT_TRUE(runLoopUntil([&] { return sentType("ready"); }));
  ASSERT_TRUE(runLoopUntil([&] { return boot->_error().has_value(); }));
  EXPECT_FALSE(boot->_phoneId());
  EXPECT_FALSE(sentType("failed"));
  // The error shows and the phone goes at once, but "failed" waits for this pause on the virtual
  // clock.
  clock.advance(ViewerWindowState::kFailedPause);
  ASSERT_TRUE(booted());
  EXPECT_EQ(types(), (std::vector<std::string>{"ready", "failed"}));
}

}  // namespace
}  // namespace zelvo
