// The viewer's opening flows without a widget: an app state of the service double, its gateway and real phone.

#include "core/viewer/viewer_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/util/debug_log.h"
#include "core/viewer/session_ahead.h"
#include "core/viewer/stream_sizes.h"
#include "core/viewer/viewer_texts.h"
#include "integration/state/app_state_fixture.h"
#include "support/counting_sink.h"
#include "support/phone_on_loopback.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

// Writes an instant as UTC in whole seconds. The cast drops any fraction, so 12:00:00.9 is written
// as 12:00:00Z. Both GLib objects belong to this function, and the text is copied into a string
// before either is released.
std::string vsIso(Instant instant) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
  GDateTime* moment = g_date_time_new_from_unix_utc(seconds);
  gchar* text = g_date_time_format(moment, "%Y-%m-%dT%H:%M:%SZ");
  std::string out(text);
  g_free(text);
  g_date_time_unref(moment);
  return out;
}

// Shared ground for the tests: the phone, the sink, at most one viewer, and the debug log gathered
// line by line. Member order matters. The sink is declared before the viewer that is given it, so
// it outlives that viewer.
class ViewerSessionOnFakeCloud : public test::AppStateFixture {
 protected:
  ViewerSessionOnFakeCloud() { signInDemo(); }
  // The session goes first. Then virtual time jumps 11 s and the loop turns for 200 ms, so timers
  // and requests left over from the closing can run while the cloud, the phone and the sink still
  // exist.
  ~ViewerSessionOnFakeCloud() override {
    viewer.reset();
    time.clock.advance(11s);
    test::runLoopFor(200ms);
  }

  // Replaces the current viewer and starts the new one. The new session is built before the
  // assignment destroys an old one, so loops that open several reset the viewer themselves first.
  // The returned reference is good only until the next open or reset.
  ViewerSession& open(const std::string& id = "ph_work", std::shared_ptr<SessionAhead> ahead = nullptr) {
    viewer = std::make_unique<ViewerSession>(
        state.get(), id, sink,
        ViewerSession::Options{.media = test::PhoneOnLoopback::media(), .sessionAhead = std::move(ahead)}, time.clock);
    viewer->start();
    return *viewer;
  }
  // Turns the loop until the problem equals this exact text. A different problem does not end the
  // wait early: it runs to the 20 s limit and the check then fails, which is why one caller prints
  // the problem it found.
  bool settledWith(const std::string& problem) {
    return test::runLoopUntil([&] { return viewer->problem() == problem; }, 20s);
  }
  // Counts what the cloud received, not what the viewer believes it sent. The number covers the
  // whole test so far, across phones and viewers.
  std::size_t sessionsAsked() const { return cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").size(); }
  std::size_t sessionsClosed() const { return cloud.requestsTo("DELETE", "/v1/sessions/{session}").size(); }
  std::vector<std::string> linesStarting(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& line : log) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

  test::PhoneOnLoopback phone{cloud, client->streaming()};
  test::CountingSink sink;
  std::unique_ptr<ViewerSession> viewer;
  std::vector<std::string> log;
  // Declared after the log it writes to, so it is disconnected before that vector is destroyed,
  // and lines logged during the teardown above still have somewhere to go.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(ViewerSessionOnFakeCloud, TheFirstPictureIsTimedAndTheEndClosesTheSessionOnce) {
  ViewerSession& session = open();
  EXPECT_TRUE(session.opening());
  ASSERT_TRUE(test::runLoopUntil([&] { return session.videoShown() && sink.frames > 2; }, 30s));
  EXPECT_FALSE(session.opening());
  EXPECT_EQ(session.problem(), std::nullopt);
  EXPECT_EQ(state->viewerSupport().openViewers(), 1);

  // In order: the session, the dial, the negotiation, then the timed picture with its steps.
  std::vector<std::string> order;
  // Adds one entry for each line that starts with a mark, so the comparison below proves count as
  // well as order. A second dial, for example, would add a second "socket open" and fail it.
  for (const auto& line : log) {
    for (const char* mark : {"viewer[session]: ok, dialing", "viewer[dial]: socket open",
                             "viewer[webrtc]: negotiated, waiting for media", "viewer[open]: steps {",
                             "viewer[open]: picture after"}) {
      if (line.starts_with(mark)) order.push_back(mark);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"viewer[session]: ok, dialing", "viewer[dial]: socket open",
                                             "viewer[webrtc]: negotiated, waiting for media", "viewer[open]: steps {",
                                             "viewer[open]: picture after"}));
  const auto steps = session.openStepsMs();
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front().first, "session");
  // Strictly smaller is the test for being out of order, so equal times pass: 120, 120, 300 is
  // sorted, while 300, 120 is not.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end(), [](auto& a, auto& b) { return a.second < b.second; }));
  // The ticket is read while the session and its stream are alive, then looked for anywhere in
  // each line rather than only at its start.
  const std::string ticket = session.stream()->tickets().held()->ticket();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(ticket) != l.npos; }))
      << "no ticket in the log";

  // The opening may have read the phone already, so the refresh is measured as one read more than
  // this count, taken just before the close.
  const auto readsBefore = cloud.requestsTo("GET", "/v1/devices/{phone}").size();
  viewer.reset();
  EXPECT_EQ(state->viewerSupport().openViewers(), 0);
  ASSERT_TRUE(test::runLoopUntil([&] { return sessionsClosed() == 1; }, 10s));
  time.clock.advance(3s);  // the list picture is refreshed 2 s after the stream
  EXPECT_TRUE(test::runLoopUntil(
      [&] { return cloud.requestsTo("GET", "/v1/devices/{phone}").size() == readsBefore + 1; }, 10s));
  // The wait above ended at the first DELETE. This extra time lets a wrongly repeated one arrive
  // before the count is checked again.
  test::runLoopFor(100ms);
  EXPECT_EQ(sessionsClosed(), 1u);
}

// Each row scripts one failure before the viewer opens, then expects its sentence and whether the
// viewer is held. A phone in use elsewhere and a replaced viewer are held; a service fault and a
// refused ticket only show their problem.
TEST_F(ViewerSessionOnFakeCloud, FailuresOfTheOpeningShowTheirProblemOrHold) {
  struct Case {
    const char* what;
    std::function<void()> script;
    std::string problem;
    bool held;
  };
  const Case cases[] = {
      {"phone in use", [&] {
         cloud.script("POST", "/v1/devices/{phone}/sessions",
                      fakecloud::Answer::error(409, "device_in_use", "The phone is in use elsewhere."), 1);
       }, "The phone is in use elsewhere.", true},
      {"service fault", [&] {
         cloud.script("POST", "/v1/devices/{phone}/sessions", fakecloud::Answer::error(500, "internal", "Boom."), 1);
       }, "Boom.", false},
      {"replaced at the gateway", [&] {
         phone.gateway.script().close = fakecloud::GatewayClose{4409, "replaced", fakecloud::CloseMoment::offer};
       }, "This phone was opened on another device", true},
      {"ticket refused twice", [&] {
         // This close stays scripted for both attempts, so the fresh ticket is refused like the
         // first and the problem is shown. The next test lifts it in between and gets a picture.
         phone.gateway.script().close = fakecloud::GatewayClose{4401, "ticket expired", fakecloud::CloseMoment::offer};
       }, "Stream ticket expired", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The gateway's script outlives a row, so a close left by the row before would otherwise also
    // hit this one.
    phone.gateway.script().close.reset();
    c.script();
    ViewerSession& session = open();
    EXPECT_TRUE(settledWith(c.problem)) << session.problem().value_or("(none)");
    EXPECT_EQ(session.held(), c.held);
    EXPECT_FALSE(session.opening());
    // Ends this row's viewer and turns the loop briefly, so that its closing is under way before
    // the next row changes the scripts.
    viewer.reset();
    test::runLoopFor(50ms);
  }
  phone.gateway.script().close.reset();

  // A refused dial names the step and the gateway; the transport's own words go to the log only.
  phone.gateway.script().refuseUpgrade = 503;
  ViewerSession& refused = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return refused.problem().has_value(); }, 20s));
  // The expected sentence is built from the host the stream itself reports, since the loopback
  // gateway's address is not fixed in the test.
  EXPECT_EQ(refused.problem(), stepSentence(StreamStep::dial, refused.stream()->gatewayHost()));
  EXPECT_EQ(refused.problem()->find('('), std::string::npos) << *refused.problem();
  EXPECT_FALSE(refused.held());
  phone.gateway.script().refuseUpgrade.reset();
}

TEST_F(ViewerSessionOnFakeCloud, ATicketRefusedOnceOpensOnceMoreWithAFreshOne) {
  phone.gateway.script().close = fakecloud::GatewayClose{4401, "ticket expired", fakecloud::CloseMoment::offer};
  bool first = true;
  // Uses the log line as a hook into the middle of the opening. The first "ok, dialing" only
  // clears the flag, so that attempt meets the 4401 close. The second removes the close before the
  // gateway gets that attempt's offer, the moment at which it would act.
  ScopedConnection lift = addDebugLogSink([&](const std::string& line) {
    if (first && line.starts_with("viewer[session]: ok, dialing")) {
      first = false;
    } else if (!first && line.starts_with("viewer[session]: ok, dialing")) {
      phone.gateway.script().close.reset();  // the second attempt's gateway takes its ticket
    }
  });
  ViewerSession& session = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return session.videoShown(); }, 30s)) << session.problem().value_or("");
  EXPECT_EQ(phone.gateway.peers().size(), 2u);
  EXPECT_EQ(sessionsAsked(), 2u) << "the refused ticket is spent; a fresh session";
}

TEST_F(ViewerSessionOnFakeCloud, ABusyPhoneWaits135SecondsThenSaysSo) {
  // With the media held back the connection is negotiated but no picture comes, so the viewer
  // stays in its waits and the virtual clock decides when they end.
  phone.gateway.script().phone.mediaHeld = true;
  ViewerSession& session = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return session.stream()->isNegotiated(); }, 20s));
  // ICE comes up in real time; the virtual jumps below must not outrun it.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp(); }, 20s));
  phone.gateway.lastPeer()->send("error", {{"code", "phone_busy"}, {"retrying", true}});
  // The note proves that the busy message has been handled. Moving the clock before that would run
  // out the ordinary picture wait instead of the busy one.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.loaderNote() == "Phone is busy, retrying…"; }, 20s));
  time.clock.advance(8s);  // the picture wait it replaced would have ended here
  test::runLoopFor(50ms);
  EXPECT_EQ(session.problem(), std::nullopt);
  EXPECT_EQ(phone.gateway.peers().size(), 1u) << "no retry while the phone is busy";
  // 8 s and 126 s make 134 s, one second short of the limit, so there must be no problem yet. The
  // next jump reaches 135 s.
  time.clock.advance(126s);
  test::runLoopFor(50ms);
  EXPECT_EQ(session.problem(), std::nullopt);
  time.clock.advance(1s);
  EXPECT_TRUE(settledWith("The phone is still busy. Try again in a moment"));
}

TEST_F(ViewerSessionOnFakeCloud, AHiddenPictureStopsTheWaitForItAndShowingItArmsItAfresh) {
  phone.gateway.script().phone.mediaHeld = true;
  ViewerSession& session = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return session.stream()->isNegotiated(); }, 20s));
  // ICE comes up in real time; the virtual jumps below must not outrun it.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp(); }, 20s));
  time.clock.advance(5s);
  session.setPictureHidden(true, std::nullopt);
  time.clock.advance(60s);
  test::runLoopFor(50ms);
  EXPECT_EQ(phone.gateway.peers().size(), 1u) << "no retry while nobody can see the picture";
  session.setPictureHidden(false, std::nullopt);
  // 5 s had passed before the picture was hidden. A wait that merely resumed would end 3 s after
  // showing it again, so silence at 7 s proves a fresh start, and one more second completes the 8
  // s.
  time.clock.advance(7s);
  test::runLoopFor(50ms);
  EXPECT_EQ(phone.gateway.peers().size(), 1u) << "the wait starts again with its whole 8 s";
  time.clock.advance(1s);
  // Each connection to the gateway is a peer, so a second peer is the retry.
  EXPECT_TRUE(test::runLoopUntil([&] { return phone.gateway.peers().size() == 2; }, 20s))
      << "a silent stream is retried once";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line == "viewer[media]: silent for 8s, retrying once";
  }));
}

TEST_F(ViewerSessionOnFakeCloud, APhoneThatCannotComeUpSaysSoWithoutAnyStream) {
  for (const char* id : {"ph_expired", "ph_maint"}) {
    SCOPED_TRACE(id);
    open(id);
    EXPECT_TRUE(settledWith("The phone did not come up"));
    viewer.reset();
  }
  // Counted after both phones: the problem appears without a single session having been asked for.
  EXPECT_EQ(sessionsAsked(), 0u);
}

TEST_F(ViewerSessionOnFakeCloud, AMaintenanceWindowWarnsThenHoldsTheStream) {
  ViewerSession& session = open();
  std::vector<std::string> toasts;
  ScopedConnection watch = session.toasts.listen([&](const ViewerToast& toast) { toasts.push_back(toast.text); });
  ASSERT_TRUE(test::runLoopUntil([&] { return session.videoShown(); }, 30s));
  const Instant start = time.clock.now() + 4min;
  // This points into the cloud's own record, which is edited in place. The app learns of the
  // window only through the sync that follows.
  nlohmann::json* listed = cloud.phones().find(fakecloud::kDemoAccountId, "ph_work");
  ASSERT_NE(listed, nullptr);
  (*listed)["maintenance"] = {{"starts_at", vsIso(start)}, {"ends_at", vsIso(start + 1h)}};
  test::runTask(state->phones().syncDevice("ph_work"));
  ASSERT_TRUE(state->phones().deviceOrNull("ph_work")->maintenance.has_value());
  // 3 min 55 s remain, announced as 4 minutes. Three minutes later 55 s remain, announced as 1
  // minute. The last jump lands 5 s past the start, where the viewer is held and no third toast is
  // added.
  time.clock.advance(5s);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_NE(toasts[0].find("Work phone closes in 4 minutes"), std::string::npos) << toasts[0];
  time.clock.advance(3min);
  EXPECT_EQ(toasts.size(), 2u);
  EXPECT_NE(toasts.back().find("closes in 1 minute"), std::string::npos);
  time.clock.advance(1min);
  EXPECT_EQ(toasts.size(), 2u) << "never more than two";
  EXPECT_TRUE(session.held());
}

TEST_F(ViewerSessionOnFakeCloud, ASessionAskedAtTheClickFollowsTheDefaultSizeAndTheViewerOpensWithIt) {
  // A default size has to be due here, or no PATCH would be sent and the order checked below would
  // mean nothing.
  ASSERT_TRUE(defaultResolutionFor(state->phones().deviceOrNull("ph_work"), state->phones().serviceCarriesStream()))
      << "the demo's phone has no size of its own yet";
  std::shared_ptr<SessionAhead> ahead = SessionAhead::ask(*state, "ph_work");
  ASSERT_TRUE(ahead);
  ASSERT_TRUE(test::runLoopUntil([&] { return sessionsAsked() == 1; }, 10s));
  // The size goes first, as the viewer sends it, then the session.
  std::vector<std::string> sent;
  // Keeps the changing requests to this phone in the order they arrived. Reads are left out
  // because they may fall anywhere between.
  for (const fakecloud::Request& request : cloud.requests()) {
    if (request.method != "GET" && request.path.starts_with("/v1/devices/ph_work")) {
      sent.push_back(request.method + " " + request.path);
    }
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"PATCH /v1/devices/ph_work", "POST /v1/devices/ph_work/sessions"}));

  // The viewer takes over the session already asked for, so both counts below must stay at one:
  // neither the POST nor the PATCH is repeated.
  ViewerSession& session = open("ph_work", std::move(ahead));
  ASSERT_TRUE(test::runLoopUntil([&] { return session.videoShown(); }, 30s));
  EXPECT_EQ(sessionsAsked(), 1u) << "the viewer asked for no second session";
  EXPECT_EQ(cloud.requestsTo("PATCH", "/v1/devices/{phone}").size(), 1u);
}

TEST_F(ViewerSessionOnFakeCloud, ASessionAheadNobodyTakesIsClosedAndAPhoneNotUpGetsNone) {
  // Loads the list first, so that the refusals below come from each phone's own state and not from
  // a list that is still empty.
  test::runTask(state->phones().loadDevicesWhole());
  // The viewer wakes these first, or holds them: nothing is asked at the click.
  for (const char* id : {"ph_test", "ph_boot", "ph_maint", "ph_expired", "ph_unknown"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(SessionAhead::ask(*state, id));
  }
  // The returned pointer is a temporary that dies at the end of this statement, before the loop
  // has turned. The session must still be closed once it exists.
  EXPECT_TRUE(SessionAhead::ask(*state, "ph_games_1"));
  ASSERT_TRUE(test::runLoopUntil([&] { return sessionsClosed() == 1; }, 10s)) << "dropped at once, closed";

  std::shared_ptr<SessionAhead> ahead = SessionAhead::ask(*state, "ph_social");
  ASSERT_TRUE(ahead);
  ASSERT_TRUE(ahead->take());
  EXPECT_FALSE(ahead->take()) << "taken once";
  ahead.reset();
  test::runLoopFor(200ms);
  EXPECT_EQ(sessionsClosed(), 1u) << "a taken session is its taker's to close";
  // The two are for ph_games_1 and ph_social; the five refused phones added none.
  EXPECT_EQ(sessionsAsked(), 2u);
}

}  // namespace
}  // namespace zelvo::viewer
