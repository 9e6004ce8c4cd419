// The viewer's stream telemetry against the service double: real readings of the real phone's stream reported
// to its gateway, and scripted readings that step the quality, grade the link and raise the slow-link note.

#include "core/viewer/stream_telemetry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/state/app_state.h"
#include "core/util/debug_log.h"
#include "core/viewer/viewer_session.h"
#include "integration/state/app_state_fixture.h"
#include "support/counting_sink.h"
#include "support/phone_on_loopback.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;
using api::Micros;

// Returns the payloads of the peer's client_stats messages in the order received. ordered_json is
// used because the tests check the order of the keys, which the plain json type would sort.
std::vector<nlohmann::ordered_json> stReports(const fakecloud::GatewayPeer& peer) {
  std::vector<nlohmann::ordered_json> reports;
  for (const std::string& text : peer.receivedTexts()) {
    // With exceptions off, text that is not JSON yields a discarded value. That value is not an
    // object, so the next line skips it instead of ending the test.
    auto message = nlohmann::ordered_json::parse(text, nullptr, false);
    if (message.is_object() && message.value("type", "") == "client_stats") reports.push_back(message["payload"]);
  }
  return reports;
}

// The keys come out in the order they were sent, which holds only as long as the payload stays an
// ordered_json.
std::vector<std::string> stKeys(const nlohmann::ordered_json& payload) {
  std::vector<std::string> keys;
  for (const auto& item : payload.items()) keys.push_back(item.key());
  return keys;
}

// The order matters: these 14 keys are compared one by one with the beginning of each report, so
// optional keys have to come after them.
const std::vector<std::string> kStAlways = {"t",          "rtt_ms",     "rtt_source", "pill_ms", "buf_ms",
                                            "abuf_ms",    "vtarget_ms", "atarget_ms", "dec_ms",  "fps",
                                            "kbps",       "lost",       "moves_per_s", "path"};

// Telemetry is tested in two ways. streaming() opens a whole session whose telemetry measures a
// real stream and reports to the gateway, while scripted() builds a telemetry alone that reading()
// feeds with chosen values. Both put their toasts into the same list, so a test uses one of the
// two.
class StreamTelemetryOnFakeCloud : public test::AppStateFixture {
 protected:
  StreamTelemetryOnFakeCloud() { signInDemo(); }
  // Both owners are reset by hand because toasts, hidden and log are declared after them and would
  // otherwise be destroyed first, while the callbacks still refer to them.
  ~StreamTelemetryOnFakeCloud() override {
    viewer.reset();
    telemetry.reset();
    time.clock.advance(11s);
    test::runLoopFor(200ms);
  }

  ViewerSession& streaming() {
    viewer = std::make_unique<ViewerSession>(state.get(), "ph_work", sink,
                                             ViewerSession::Options{.media = test::PhoneOnLoopback::media()},
                                             time.clock);
    // Connected before start(), so that a toast raised during the opening is caught too.
    subscription = viewer->toasts.listen([this](const ViewerToast& toast) { toasts.push_back(toast.text); });
    viewer->start();
    EXPECT_TRUE(test::runLoopUntil([&] { return viewer->videoShown() && sink.frames > 2; }, 30s));
    return *viewer;
  }
  // Readings until the peer holds `count` reports after the first one with the first picture's facts.
  std::vector<nlohmann::ordered_json> reportsOn(std::size_t peer, std::size_t count) {
    // The predicate does the driving: each unsuccessful pass moves the clock by one beat and runs
    // the loop briefly, so that a reading is taken and its report can arrive. On a timeout the
    // caller gets whatever has come in, so the tests check the size themselves.
    test::runLoopUntil(
        [&] {
          if (phone.gateway.peers().size() <= peer) return false;
          const auto reports = stReports(*phone.gateway.peers()[peer]);
          const auto facts = std::find_if(reports.begin(), reports.end(),
                                          [](const auto& r) { return r.contains("first_render_ms"); });
          // The distance includes the report with the facts. With count 1 and the facts at index
          // 1, three reports give 3 - 1 = 2, which is enough, while two give 1 and the wait goes
          // on.
          if (facts != reports.end() && static_cast<std::size_t>(reports.end() - facts) > count) return true;
          time.clock.advance(StreamTelemetry::kEvery);
          test::runLoopFor(30ms);
          return false;
        },
        30s);
    // Returns the peer's whole list, including reports sent before the facts, or an empty one if
    // that peer never connected.
    return phone.gateway.peers().size() > peer ? stReports(*phone.gateway.peers()[peer])
                                                : std::vector<nlohmann::ordered_json>{};
  }
  // A telemetry fed by hand, without a stream.
  StreamTelemetry& scripted() {
    TelemetryHost host;
    // Reads the member at each call, so a test can hide the viewer after the telemetry has been
    // built.
    host.hidden = [this] { return hidden; };
    host.toast = [this](const ViewerToast& toast) { toasts.push_back(toast.text); };
    telemetry = std::make_unique<StreamTelemetry>(state.get(), "ph_work", std::move(host), time.clock);
    // Marks the start of the opening, from which the first moves-per-second figure is measured.
    telemetry->opening();
    return *telemetry;
  }
  // Feeds one reading a full beat after the last, so scripted() must have been called before.
  // Milliseconds become microseconds, 700 giving 700000, and an empty rttMs leaves the round trip
  // unset.
  void reading(std::optional<int> rttMs, int lost = 0) {
    api::StreamTiming timing;
    if (rttMs) timing.roundTrip = Micros(*rttMs * 1000);
    timing.lost = lost;
    time.clock.advance(StreamTelemetry::kEvery);
    telemetry->took(timing, 0, std::nullopt, this);
    test::runLoopFor(20ms);
  }
  bool logged(std::string_view start) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
  }
  // Counts the quality changes asked of the service, refused ones included; tests compare it with
  // an earlier value to show that nothing more was asked.
  std::size_t patches() const { return cloud.requestsTo("PATCH", "/v1/devices/{phone}").size(); }

  test::PhoneOnLoopback phone{cloud, client->streaming()};
  test::CountingSink sink;
  std::unique_ptr<ViewerSession> viewer;
  std::unique_ptr<StreamTelemetry> telemetry;
  ScopedConnection subscription;
  std::vector<std::string> toasts;
  bool hidden = false;
  std::vector<std::string> log;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(StreamTelemetryOnFakeCloud, ReportsCarryTheFirstPictureFactsOnceThenTheReconnectReasonOnce) {
  ViewerSession& session = streaming();
  auto reports = reportsOn(0, 1);
  ASSERT_GE(reports.size(), 2u);
  // Every report: the always-present keys first, in order; the round trip from the gateway's ping.
  for (const auto& report : reports) {
    const auto keys = stKeys(report);
    // Fatal, because the next line builds a range of that many keys and would run past the end of
    // a shorter list.
    ASSERT_GE(keys.size(), kStAlways.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + kStAlways.size()), kStAlways);
    EXPECT_EQ(report["rtt_source"], "ws ping");
  }
  // The first picture's facts go out in one report and not again.
  const auto withFacts = std::count_if(reports.begin(), reports.end(),
                                       [](const auto& r) { return r.contains("first_render_ms"); });
  EXPECT_EQ(withFacts, 1);
  const auto facts = *std::find_if(reports.begin(), reports.end(),
                                   [](const auto& r) { return r.contains("first_render_ms"); });
  EXPECT_EQ(facts["picture_rendered"], true);
  EXPECT_EQ(facts["platform"], "linux");
  EXPECT_EQ(facts["open_kind"], "open");
  EXPECT_TRUE(facts["open_steps_ms"].contains("session"));
  // reportsOn(0, 1) waits for at least one report after the facts, so the last one is certain to
  // be a later one.
  EXPECT_FALSE(reports.back().contains("picture_rendered"));
  EXPECT_FALSE(facts.contains("reconnect_why"));
  EXPECT_TRUE(session.telemetry()->measured());

  // The gateway goes away: the reconnect's reason and its facts reach the new link, each once.
  phone.gateway.lastPeer()->close(1001, "going away");
  ASSERT_TRUE(test::runLoopUntil([&] { return logged("viewer[gateway]: closed"); }, 20s));
  // Lets the reconnect's back-off run out; without it the loop below would wait in vain for a
  // second peer.
  time.clock.advance(1s);
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return phone.gateway.peers().size() == 2 && session.videoShown() && !session.opening(); }, 30s));
  auto again = reportsOn(1, 1);
  ASSERT_GE(again.size(), 2u);
  const auto reasons =
      std::count_if(again.begin(), again.end(), [](const auto& r) { return r.contains("reconnect_why"); });
  EXPECT_EQ(reasons, 1);
  // The reason has to be in the very first report on the new link, whether or not the picture is
  // there yet. The empty default turns a missing key into a failed check instead of an exception.
  EXPECT_NE(again.front().value("reconnect_why", std::string()).find("gateway closed"), std::string::npos)
      << again.front().dump();
  const auto reopened = std::find_if(again.begin(), again.end(),
                                     [](const auto& r) { return r.contains("first_render_ms"); });
  ASSERT_NE(reopened, again.end());
  EXPECT_EQ((*reopened)["open_kind"], "reconnect");
}

TEST_F(StreamTelemetryOnFakeCloud, AnAttemptThatStartedAStoppedPhoneReportsItsPictureOnceWithoutATime) {
  // Built here because streaming() is tied to "ph_work". reportsOn() does not fit either: it waits
  // for first_render_ms, which this opening must not report.
  viewer = std::make_unique<ViewerSession>(state.get(), "ph_test", sink,
                                           ViewerSession::Options{.media = test::PhoneOnLoopback::media()}, time.clock);
  viewer->start();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer->videoShown() && sink.frames > 2; }, 30s));
  EXPECT_FALSE(cloud.requestsTo("POST", "/v1/devices/{phone}/start").empty()) << "the viewer woke the phone";
  // Filled by the predicate, so the last list fetched is still at hand after the wait.
  std::vector<nlohmann::ordered_json> reports;
  test::runLoopUntil(
      [&] {
        if (phone.gateway.peers().empty()) return false;
        reports = stReports(*phone.gateway.peers()[0]);
        if (std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.contains("t"); }) >= 3) {
          return true;
        }
        time.clock.advance(StreamTelemetry::kEvery);
        test::runLoopFor(30ms);
        return false;
      },
      30s);
  ASSERT_GE(reports.size(), 3u);
  // Waking the phone is no measure of opening it: no time, yet the picture is said to be drawn, once.
  const auto drawn =
      std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.value("picture_rendered", false); });
  EXPECT_EQ(drawn, 1);
  for (const auto& report : reports) EXPECT_FALSE(report.contains("first_render_ms")) << report.dump();
  EXPECT_FALSE(reports.back().contains("picture_rendered"));
}

TEST_F(StreamTelemetryOnFakeCloud, TheGatewaysOwnLevelTakesOverAndEasesOnlyForLossOrLatency) {
  ViewerSession& session = streaming();
  phone.gateway.lastPeer()->send("stream_quality", {{"level", "balanced"}, {"reason", "load"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return session.telemetry()->gatewayQuality().has_value(); }, 10s));
  EXPECT_TRUE(logged("viewer[quality]: gateway -> balanced (load)"));
  EXPECT_EQ(session.qualityInEffect(), StreamQualityChoice::balanced);
  EXPECT_TRUE(toasts.empty()) << "not for load";
  // The first message to produce a toast: it lowers the level and names loss. The one before it
  // also lowered the level but named load, and the one after names latency but raises it.
  phone.gateway.lastPeer()->send("stream_quality", {{"level", "data_saver"}, {"reason", "loss"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return !toasts.empty(); }, 10s));
  // Comparing the whole list also proves that there was exactly one toast.
  EXPECT_EQ(toasts, (std::vector<std::string>{"Picture eased to Data saver for your connection"}));
  phone.gateway.lastPeer()->send("stream_quality", {{"level", "balanced"}, {"reason", "latency"}});
  test::runLoopUntil([&] { return session.telemetry()->gatewayQuality() == StreamQualityChoice::balanced; }, 10s);
  EXPECT_EQ(toasts.size(), 1u) << "a step back up is no easing";

  // Automatic steps stay off while the gateway manages the level.
  const auto before = patches();
  // Three round trips of 900 ms would be more than enough for an automatic step, which takes two
  // bad readings in a row in the test below.
  for (int i = 0; i < 3; ++i) session.telemetry()->took(api::StreamTiming{.roundTrip = Micros(900'000)}, 0, {}, this);
  test::runLoopFor(100ms);
  EXPECT_EQ(patches(), before);
  EXPECT_FALSE(logged("viewer[quality]: automatic"));
}

TEST_F(StreamTelemetryOnFakeCloud, AutoStepsDownSavesTheLevelAndStopsWhenRefused) {
  StreamTelemetry& watch = scripted();
  // Sets the floor against which later round trips are judged; it reappears as "floor 40 ms" in
  // the log line below.
  reading(40);
  EXPECT_EQ(watch.pillMs(), 40);
  reading(700);
  EXPECT_EQ(patches(), 0u) << "one bad reading is not enough";
  // The second bad reading in a row triggers the step, and the log line quotes this reading's 700
  // ms.
  reading(700);
  ASSERT_TRUE(test::runLoopUntil([&] { return patches() == 1; }, 10s));
  EXPECT_NE(cloud.requestsTo("PATCH", "/v1/devices/{phone}")[0].body.find(R"("stream_quality":"balanced")"),
            std::string::npos);
  ASSERT_TRUE(test::runLoopUntil([&] { return !toasts.empty(); }, 10s));
  EXPECT_EQ(toasts[0], "Picture eased to Balanced for your connection");
  EXPECT_TRUE(logged("viewer[quality]: automatic -> balanced (rtt 700 ms, floor 40 ms, 0 lost)"));
  EXPECT_EQ(state->phones().deviceOrNull("ph_work")->stream.quality, StreamQualityChoice::balanced);

  // The service refuses the next step: automatic changes end for this opening.
  cloud.script("PATCH", "/v1/devices/{phone}", fakecloud::Answer::error(409, "conflict", "Not now."), 1);
  // The round trip is now excellent, so the 9 lost packets alone have to cause the next step.
  for (int i = 0; i < 4; ++i) reading(20, 9);
  ASSERT_TRUE(test::runLoopUntil([&] { return watch.adaptDone(); }, 10s));
  EXPECT_TRUE(logged("viewer[quality]: refused (conflict), automatic off"));
  const auto asked = patches();
  // The same readings that led to a request a moment ago must now lead to none.
  for (int i = 0; i < 4; ++i) reading(20, 9);
  EXPECT_EQ(patches(), asked);
  EXPECT_EQ(toasts.size(), 1u);

  // Picking Auto starts it afresh; a fixed mode or a hidden viewer keeps it still.
  watch.pickedAuto();
  EXPECT_FALSE(watch.adaptDone());
  // pickedAuto() has just cleared the stop, so being hidden is what holds the steps back here.
  hidden = true;
  for (int i = 0; i < 4; ++i) reading(20, 9);
  EXPECT_EQ(patches(), asked);
}

TEST_F(StreamTelemetryOnFakeCloud, TheSlowLinkNoteComesGoesAndKeepsItsSpacing) {
  StreamTelemetry& watch = scripted();
  reading(300);
  reading(310);
  EXPECT_FALSE(watch.slowLinkNoteOn());
  // The third slow reading in a row turns the link slow and shows the note; two were not enough.
  reading(320);
  EXPECT_TRUE(watch.slowLink());
  EXPECT_TRUE(watch.slowLinkNoteOn());
  EXPECT_EQ(watch.slowLinkNotes(), 1);
  EXPECT_TRUE(logged("viewer[link]: slow on this side (rtt 320 ms)"));
  time.clock.advance(StreamTelemetry::kNoteFor);
  test::runLoopFor(20ms);
  EXPECT_FALSE(watch.slowLinkNoteOn()) << "gone after 5 s";

  // A run of good readings is needed to clear the slow state, and without clearing it the link
  // could not turn slow again for the next part.
  for (int i = 0; i < 5; ++i) reading(50);
  EXPECT_FALSE(watch.slowLink());
  // Slow again 2 minutes after the note: no note.
  time.clock.advance(100s);
  for (int i = 0; i < 3; ++i) reading(400);
  // The grade and the note are separate: the link is graded slow again while the note stays away
  // because of its spacing.
  EXPECT_TRUE(watch.slowLink());
  EXPECT_FALSE(watch.slowLinkNoteOn());
  for (int i = 0; i < 5; ++i) reading(50);
  // Over 3 minutes after it: a note.
  time.clock.advance(60s);
  for (int i = 0; i < 3; ++i) reading(400);
  EXPECT_TRUE(watch.slowLinkNoteOn());
  EXPECT_EQ(watch.slowLinkNotes(), 2);
  // A reading that finds the watch off hides it; swiped away, none comes again.
  for (int i = 0; i < 5; ++i) reading(50);
  EXPECT_FALSE(watch.slowLinkNoteOn());
  watch.dismissNote();
  // 300 s is well past the 3 minute spacing, so it is the dismissal that keeps the note away. The
  // count reads 3 afterwards although the test saw two notes.
  time.clock.advance(300s);
  for (int i = 0; i < 3; ++i) reading(400);
  EXPECT_TRUE(watch.slowLink());
  EXPECT_FALSE(watch.slowLinkNoteOn());
  EXPECT_EQ(watch.slowLinkNotes(), 3);
}

TEST_F(StreamTelemetryOnFakeCloud, MovesPerSecondCountRealTimeAndTheHeartbeatFeedsThePillWithoutReadings) {
  StreamTelemetry& watch = scripted();
  // No reading has brought a round trip yet, so the heartbeat's 70 ms is what the pill shows.
  watch.heartbeat(Micros(70'000));
  EXPECT_EQ(watch.pillMs(), 70);
  EXPECT_EQ(watch.linkQuality().name(), "good");
  time.clock.advance(1s);
  watch.took(api::StreamTiming{}, 10, std::nullopt, this);
  EXPECT_DOUBLE_EQ(watch.movesPerSecond(), 10.0) << "1 s since the opening";
  // The rate divides by the time that really passed and not by the nominal beat: 10 moves in 0.5 s
  // make 20 per second, where 10 in 1 s made 10.
  time.clock.advance(500ms);
  watch.took(api::StreamTiming{}, 10, std::nullopt, this);
  EXPECT_DOUBLE_EQ(watch.movesPerSecond(), 20.0) << "a reading off the beat, 0.5 s after the last";
  // From the first reading with a round trip of its own, that source takes over from the
  // heartbeat.
  watch.took(api::StreamTiming{.roundTrip = Micros(30'000)}, 0, "ice", this);
  EXPECT_EQ(watch.rttSource(), "ice");
  EXPECT_TRUE(logged("viewer[latency]: pill now from ice"));
  // Compared with itself rather than with a fixed number, so the check does not depend on how the
  // pill's figure is worked out.
  const int pill = watch.pillMs();
  watch.heartbeat(Micros(900'000));
  EXPECT_EQ(watch.pillMs(), pill) << "the readings' own round trip leads now";
}

TEST_F(StreamTelemetryOnFakeCloud, RefusedManualChoicesSayWhy) {
  // The session is not started: a manual choice goes to the service as a request and needs no
  // stream.
  viewer = std::make_unique<ViewerSession>(state.get(), "ph_work", sink,
                                           ViewerSession::Options{.media = test::PhoneOnLoopback::media()},
                                           time.clock);
  subscription = viewer->toasts.listen([this](const ViewerToast& toast) { toasts.push_back(toast.text); });
  EXPECT_TRUE(viewer->canPickQuality());
  cloud.script("PATCH", "/v1/devices/{phone}", fakecloud::Answer::error(403, "forbidden", "No."), 1);
  viewer->pickQuality(StreamQualityChoice::dataSaver);
  // Waiting for the first toast makes sure the 403 has been used up before the next answer is
  // scripted, which keeps each error with its own choice.
  ASSERT_TRUE(test::runLoopUntil([&] { return toasts.size() == 1; }, 10s));
  cloud.script("PATCH", "/v1/devices/{phone}", fakecloud::Answer::error(409, "conflict", "Not now."), 1);
  viewer->pickQuality(StreamQualityChoice::balanced);
  ASSERT_TRUE(test::runLoopUntil([&] { return toasts.size() == 2; }, 10s));
  EXPECT_EQ(toasts, (std::vector<std::string>{"This phone's owner sets what it streams at",
                                              "Couldn't change the quality"}));
  EXPECT_EQ(state->viewerSupport().streamQualityMode("ph_work"), StreamQualityChoice::balanced) << "the mode is not rolled back";
  // No answer is scripted for this one, so the double accepts it: the stored level changes and no
  // third toast appears.
  viewer->pickQuality(StreamQualityChoice::high);
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().deviceOrNull("ph_work")->stream.quality ==
                                              StreamQualityChoice::high; }, 10s));
  EXPECT_EQ(toasts.size(), 2u);
}

}  // namespace
}  // namespace zelvo::viewer
