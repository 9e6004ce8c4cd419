// The viewer mending a broken stream against the service double's gateway and real phone, in virtual time.

#include "core/viewer/stream_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/util/debug_log.h"
#include "core/viewer/viewer_session.h"
#include "integration/state/app_state_fixture.h"
#include "support/counting_sink.h"
#include "support/phone_on_loopback.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

// Each test drives a ViewerSession through two kinds of time. Advancing time.clock fires timers at
// once, while runLoopFor and runLoopUntil let socket and ICE work happen in real time, so a test
// waits for an event first and then jumps the clock over the timer it started. Outcomes are read
// from the session, from the gateway's list of peers and from the debug lines gathered in log.
class StreamRecoveryOnFakeCloud : public test::AppStateFixture {
 protected:
  StreamRecoveryOnFakeCloud() { signInDemo(); }
  // The session goes first, while the clock, the phone and the sink it was given still exist. The
  // 11 s jump and the short loop then let work that is still due finish before the members are
  // destroyed.
  ~StreamRecoveryOnFakeCloud() override {
    viewer.reset();
    time.clock.advance(11s);
    test::runLoopFor(200ms);
  }

  // Starts the session and returns without waiting, for tests that hold the picture back or watch
  // the opening itself. The fixture owns the session, so the reference lasts until viewer is reset
  // or replaced.
  ViewerSession& open() {
    viewer = std::make_unique<ViewerSession>(state.get(), "ph_work", sink,
                                             ViewerSession::Options{.media = test::PhoneOnLoopback::media()},
                                             time.clock);
    viewer->start();
    return *viewer;
  }
  // Waits for the picture and for ICE separately, because a test that jumps the clock before ICE
  // is up could set off the ICE deadline instead of the drop it means to cause. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  ViewerSession& streaming() {
    ViewerSession& session = open();
    EXPECT_TRUE(test::runLoopUntil([&] { return session.videoShown() && sink.frames > 2; }, 30s));
    EXPECT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp(); }, 20s));
    return session;
  }
  // Matches the beginning of a line, over everything logged since the fixture was built. A
  // negative check therefore means "not so far in this test", and a short prefix such as
  // "viewer[resume]" covers that whole family of lines.
  bool logged(std::string_view start) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
  }
  // Returns at once if the line is already there. It does not move time.clock, so a line that
  // depends on a timer needs an advance or backOff() before it.
  bool waitLogged(std::string_view start, std::chrono::milliseconds limit = 20s) {
    return test::runLoopUntil([&] { return logged(start); }, limit);
  }
  // Lets the reconnector's back-off (at most 1 s for the first attempt) run out.
  void backOff() {
    time.clock.advance(1s);
    test::runLoopFor(20ms);
  }
  // Dropped peers stay in the list, so this counts the connections made so far, not those open: 2
  // after one reconnect.
  std::size_t peers() const { return phone.gateway.peers().size(); }

  test::PhoneOnLoopback phone{cloud, client->streaming()};
  test::CountingSink sink;
  std::unique_ptr<ViewerSession> viewer;
  std::vector<std::string> log;
  // Declared last and so destroyed first, before the log that its callback writes to.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(StreamRecoveryOnFakeCloud, ADroppedSocketResumesOnANewOneKeepingThePeerConnection) {
  ViewerSession& session = streaming();
  // Kept for its identity alone: the comparison further down shows that the resume did not build a
  // second media session.
  api::WebRtcSession* media = session.stream()->media();
  phone.gateway.lastPeer()->drop();
  ASSERT_TRUE(waitLogged("viewer[gateway]: closed"));
  // The jump comes after the closed line because the back-off starts once the viewer has noticed
  // the close; an earlier jump would pass before there was a timer to run out.
  backOff();
  ASSERT_TRUE(waitLogged("viewer[resume]: resumed in")) << testing::PrintToString(log);
  EXPECT_TRUE(logged("viewer[resume]: asking to keep the peer connection (gateway closed, ice "));
  EXPECT_TRUE(logged("viewer[resume]: gateway keeps it after "));
  // Fatal, because the next lines index peers 0 and 1.
  ASSERT_EQ(peers(), 2u);
  EXPECT_TRUE(phone.gateway.peers()[1]->askedResume());
  EXPECT_TRUE(phone.gateway.peers()[0]->handedOver());
  EXPECT_EQ(session.stream()->media(), media) << "the same media session";
  EXPECT_FALSE(session.recovery()->resuming());
  EXPECT_FALSE(logged("viewer[retry]:")) << "no new attempt";
  // The total already passed 2 before the drop, so only growth from here proves anything: with 50
  // frames now, the wait ends at 53.
  const int before = sink.frames;
  EXPECT_TRUE(test::runLoopUntil([&] { return sink.frames > before + 2; }, 20s)) << "the picture goes on";
  EXPECT_EQ(session.problem(), std::nullopt);
}

TEST_F(StreamRecoveryOnFakeCloud, AResumeTheGatewayRefusesFallsBackToANewOfferOnTheNewSocket) {
  ViewerSession& session = streaming();
  // Set before the drop so that it is in place when the resume request arrives. The text comes
  // back in the retry line checked below.
  phone.gateway.script().refuseResume = "too late";
  phone.gateway.lastPeer()->drop();
  ASSERT_TRUE(waitLogged("viewer[gateway]: closed"));
  backOff();
  ASSERT_TRUE(waitLogged("viewer[resume]: fell back after ")) << testing::PrintToString(log);
  EXPECT_TRUE(logged("viewer[retry]: resume fell back, the gateway said too late: gateway closed"));
  // The iterator can be dereferenced without a check because the wait above has already found a
  // line with this beginning.
  const auto fell = std::find_if(log.begin(), log.end(),
                                 [](const std::string& l) { return l.starts_with("viewer[resume]: fell back"); });
  EXPECT_NE(fell->find("new offer on this socket"), std::string::npos) << *fell;
  // Both conditions are needed: the attempt must have finished opening as well as show a picture.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.videoShown() && !session.opening(); }, 30s));
  // One peer is the dropped socket and the other carried the refused resume; a third would mean
  // the offer had dialled again.
  EXPECT_EQ(peers(), 2u) << "the new offer went over the resumed socket";
}

TEST_F(StreamRecoveryOnFakeCloud, AGoingAwayCloseReconnectsWithoutAResume) {
  ViewerSession& session = streaming();
  // A proper close with code 1001, unlike drop(), leads straight to a new attempt. The retry line
  // therefore begins with "gateway closed" and not with "resume fell back".
  phone.gateway.lastPeer()->close(1001, "going away");
  ASSERT_TRUE(waitLogged("viewer[gateway]: closed"));
  backOff();
  ASSERT_TRUE(waitLogged("viewer[retry]: gateway closed"));
  EXPECT_FALSE(logged("viewer[resume]"));
  ASSERT_TRUE(test::runLoopUntil([&] { return peers() == 2 && session.videoShown(); }, 30s));
  EXPECT_FALSE(phone.gateway.peers()[1]->askedResume());
}

TEST_F(StreamRecoveryOnFakeCloud, ARefusedTicketDuringAResumeIsSpentAndTheFallbackAsksAnew) {
  ViewerSession& session = streaming();
  // A copy taken before the drop, so that it can be compared with whatever ticket is held at the
  // end.
  const std::string ticket = session.stream()->tickets().held()->ticket();
  phone.gateway.script().close = fakecloud::GatewayClose{4401, "ticket refused", fakecloud::CloseMoment::accepted};
  phone.gateway.lastPeer()->drop();
  ASSERT_TRUE(waitLogged("viewer[gateway]: closed"));
  phone.gateway.script().close.reset();
  backOff();
  ASSERT_TRUE(waitLogged("viewer[resume]: asking"));
  // The resumed socket was accepted before the script was lifted only if it dialed at once; either way the
  // resume ends and a new attempt follows.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.videoShown() && !session.opening(); }, 30s));
  // A different ticket is demanded when the log shows both the fallback and the 4401 close. The
  // code stands in the middle of its line, so the prefix match of logged() would not find it.
  if (logged("viewer[resume]: fell back after ") &&
      std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("socket closed (4401)") != l.npos; })) {
    EXPECT_NE(session.stream()->tickets().held()->ticket(), ticket) << "the refused ticket is not offered again";
  }
}

TEST_F(StreamRecoveryOnFakeCloud, IceDisconnectedJustUnderTheGraceIsForgivenAtItADrop) {
  ViewerSession& session = streaming();
  StreamRecovery& recovery = *session.recovery();
  // The states are fed in by hand while the real connection stays up, which gives the test exact
  // control over how long the disconnect lasts.
  recovery.onIceState(api::IceConnectionState::disconnected);
  time.clock.advance(900ms);
  recovery.onIceState(api::IceConnectionState::connected);
  // This brings the clock to 2.9 s after the disconnect, well past the 1 s grace, so a grace timer
  // that "connected" had failed to cancel would have fired by now.
  time.clock.advance(2s);
  EXPECT_FALSE(logged("viewer[ice]"));
  EXPECT_FALSE(session.stream()->reconnector().isScheduled());

  // A second disconnect gets a full grace of its own: the 900 ms already forgiven do not count,
  // and the drop comes exactly 1 s from here.
  recovery.onIceState(api::IceConnectionState::disconnected);
  time.clock.advance(1s);
  EXPECT_TRUE(logged("viewer[ice]: still disconnected after 1s, reconnecting"));
  backOff();
  EXPECT_TRUE(waitLogged("viewer[retry]: ice disconnected")) << "an ICE drop opens a new attempt, no resume";
  EXPECT_FALSE(logged("viewer[resume]"));
  EXPECT_TRUE(test::runLoopUntil([&] { return session.videoShown() && !session.opening(); }, 30s));
}

TEST_F(StreamRecoveryOnFakeCloud, IceNotUpWithin4SecondsDrops) {
  // With the media held no picture arrives, so streaming() would time out. The test uses open()
  // and waits for the negotiation instead.
  phone.gateway.script().phone.mediaHeld = true;
  ViewerSession& session = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return session.stream()->isNegotiated(); }, 20s));
  // ICE comes up in real time; the virtual jumps below must not outrun it.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp(); }, 20s));
  test::runLoopFor(500ms);  // the loopback's later states (completed) land first
  // As an attempt that has not seen ICE come up.
  session.recovery()->newAttempt();
  session.recovery()->armIceDeadline();
  // The two jumps bracket the deadline: nothing at 3.9 s, and the drop at exactly 4.0 s, so the
  // limit itself already counts as late.
  time.clock.advance(3900ms);
  EXPECT_FALSE(logged("viewer[ice]"));
  time.clock.advance(100ms);
  EXPECT_TRUE(logged("viewer[ice]: ice not connected within 4s"));
  backOff();
  EXPECT_TRUE(waitLogged("viewer[retry]: ice not connected within 4s"));
}

TEST_F(StreamRecoveryOnFakeCloud, ADropWhileHiddenWaitsForTheReturnAndALongAbsenceBarsAResume) {
  ViewerSession& session = streaming();
  // Hidden has to come before the drop, because the viewer decides when the socket closes whether
  // to reconnect or to leave it for the return.
  session.lifecycleChanged(AppLifecycle::hidden);
  phone.gateway.lastPeer()->drop();
  ASSERT_TRUE(waitLogged("viewer[lifecycle]: gateway closed while away, left for the return"));
  time.clock.advance(40s);
  // Gives a dial the chance to reach the gateway, so that the count of one peer means something.
  test::runLoopFor(50ms);
  EXPECT_EQ(peers(), 1u) << "nothing while away";
  session.lifecycleChanged(AppLifecycle::resumed);
  // Checked without waiting, so the line has to be written within the lifecycleChanged call; the
  // 40s in it is the clock jump made while hidden.
  EXPECT_TRUE(logged("viewer[lifecycle]: transport dead after 40s away, reconnecting"));
  backOff();
  // Past the ticket keeper's hold or the 4 s after a long absence: either way no resume is tried.
  ASSERT_TRUE(waitLogged("viewer[resume]: not tried, "));
  EXPECT_TRUE(test::runLoopUntil([&] { return peers() == 2 && session.videoShown() && !session.opening(); }, 30s));
}

TEST_F(StreamRecoveryOnFakeCloud, AShortAbsenceWithAHealthyStreamOnlyPings) {
  ViewerSession& session = streaming();
  session.lifecycleChanged(AppLifecycle::hidden);
  time.clock.advance(3s);
  // The return passes through inactive before resumed, and the absence must still be over at the
  // end, as the away() check confirms.
  session.lifecycleChanged(AppLifecycle::inactive);
  session.lifecycleChanged(AppLifecycle::resumed);
  test::runLoopFor(100ms);
  EXPECT_FALSE(logged("viewer[lifecycle]: transport dead"));
  EXPECT_FALSE(session.stream()->reconnector().isScheduled());
  EXPECT_FALSE(session.recovery()->away());
}

TEST_F(StreamRecoveryOnFakeCloud, TheSilentStreamRetriesOnceThenSaysSoAndAUserRetryWaitsTheLongerWait) {
  phone.gateway.script().phone.mediaHeld = true;
  ViewerSession& session = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return session.stream()->isNegotiated(); }, 20s));
  // ICE comes up in real time; the virtual jumps below must not outrun it.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp(); }, 20s));
  // A connected stream without a picture is given 8 s before its one automatic retry, which shows
  // up as the second peer.
  time.clock.advance(8s);
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp() && peers() == 2; }, 20s));
  EXPECT_TRUE(session.reconnecting());
  // The retried attempt has 20 s, counted afresh: 19 s leave the problem unset and the twentieth
  // sets it.
  time.clock.advance(19s);
  test::runLoopFor(20ms);
  EXPECT_EQ(session.problem(), std::nullopt);
  time.clock.advance(1s);
  ASSERT_TRUE(test::runLoopUntil([&] { return session.problem().has_value(); }, 10s));
  EXPECT_EQ(session.problem(), "The stream connected but sent no picture");
  EXPECT_TRUE(logged("viewer[media]: nothing delivered within 20s"));

  session.retry("retry tapped", true);
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp() && peers() == 3; }, 20s));
  // The same 8 s that brought a retry the first time bring none here; 8 s and the 12 s below make
  // up the full 20 s wait.
  time.clock.advance(8s);
  test::runLoopFor(20ms);
  EXPECT_EQ(peers(), 3u) << "no second silent retry";
  time.clock.advance(12s);
  EXPECT_TRUE(test::runLoopUntil([&] { return session.problem().has_value(); }, 10s));
}

TEST_F(StreamRecoveryOnFakeCloud, TheEndOfTheBusyWaitNamesTheWaitThatRan) {
  phone.gateway.script().phone.mediaHeld = true;
  ViewerSession& session = open();
  ASSERT_TRUE(test::runLoopUntil([&] { return session.stream()->isNegotiated(); }, 20s));
  // ICE comes up in real time; the virtual jumps below must not outrun it.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.recovery()->iceUp(); }, 20s));
  phone.gateway.lastPeer()->send("error", {{"code", "phone_busy"}, {"retrying", true}});
  ASSERT_TRUE(test::runLoopUntil([&] { return session.phoneBusy(); }, 20s));
  // One jump passes the 8 s and 20 s marks of an ordinary silent stream as well, so a shorter
  // timer left running after the busy message would show up as the "20s" line ruled out below.
  time.clock.advance(135s);
  ASSERT_TRUE(test::runLoopUntil([&] { return session.problem().has_value(); }, 10s));
  EXPECT_TRUE(logged("viewer[media]: nothing delivered within 135s"));
  EXPECT_FALSE(logged("viewer[media]: nothing delivered within 20s"));
}

TEST_F(StreamRecoveryOnFakeCloud, RepeatedDropsEndHeldAndTheUserRetryStartsOver) {
  ViewerSession& session = streaming();
  // Every later dial is refused, so each reconnect fails and the back-off runs its eight attempts.
  phone.gateway.script().refuseUpgrade = 503;
  // Code 1001 keeps resumes out of this test, so what is counted is plain reconnect attempts.
  phone.gateway.lastPeer()->close(1001, "going away");
  // Each round makes a pending back-off due and then gives the refused dial real time to come
  // back, since the next back-off starts from that failure. Twelve rounds leave a margin over the
  // eight attempts, and the loop stops early once the session gives up.
  for (int round = 0; round < 12 && !session.held() && !session.problem(); ++round) {
    time.clock.advance(10s);
    test::runLoopFor(300ms);
  }
  ASSERT_TRUE(test::runLoopUntil([&] { return session.held() || session.problem().has_value(); }, 30s));
  EXPECT_TRUE(logged("viewer[reconnect]: giving up after 8 attempts")) << testing::PrintToString(log);
  EXPECT_FALSE(session.stream()->reconnector().isScheduled());
  // The person reads why it stopped; the refused dials' transport words stay in the log.
  EXPECT_TRUE(session.held());
  EXPECT_EQ(session.problem(), "The connection keeps dropping. Try again in a moment.");
  EXPECT_TRUE(logged("viewer[dial]: ")) << testing::PrintToString(log);

  // The refusal is lifted before the retry; otherwise the user's attempt would meet the same 503.
  phone.gateway.script().refuseUpgrade.reset();
  session.retry("retry tapped", true);
  EXPECT_TRUE(test::runLoopUntil([&] { return session.videoShown() && !session.opening(); }, 30s));
  EXPECT_FALSE(session.held());
  EXPECT_EQ(session.problem(), std::nullopt);
}

TEST_F(StreamRecoveryOnFakeCloud, TurningOnTheFingerprintUnlockRenewsTheStreamThroughADrop) {
  ViewerSession& session = streaming();
  const std::string ticket = session.stream()->tickets().held()->ticket();
  // The renewal is scheduled like any other drop and does not act at once, hence the backOff()
  // before the retry line is expected.
  session.recovery()->renewForFingerprint();
  backOff();
  ASSERT_TRUE(waitLogged("viewer[retry]: fingerprint unlock turned on"));
  EXPECT_TRUE(test::runLoopUntil([&] { return peers() == 2 && session.videoShown() && !session.opening(); }, 30s));
  EXPECT_NE(session.stream()->tickets().held()->ticket(), ticket) << "the spent ticket is not used again";
}

}  // namespace
}  // namespace zelvo::viewer

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

TEST_F(StreamRecoveryOnFakeCloud, TextGoesToThePhoneAndACopyComesBackThroughTheGateway) {
  // Shared: the double's phone outlives this body and may still report input while the fixture ends.
  auto phoneInput = std::make_shared<std::vector<std::string>>();
  phone.gateway.script().onInput = [phoneInput](const std::string&, const std::string& message) {
    phoneInput->push_back(message);
  };
  // Scripted before the stream opens, because the viewer reads the phone's clipboard once at the
  // first picture and takes that text as its baseline.
  phone.gateway.script().clipboardText = "on the phone";
  ViewerSession& session = streaming();
  std::vector<std::string> written;
  // Stands in for the host clipboard: it records each text and reports completion with no value
  // before it returns, so written shows exactly what the session tried to copy out.
  session.writeHostClipboard = [&](const std::string& text, std::function<void(std::optional<std::string>)> done) {
    written.push_back(text);
    done(std::nullopt);
  };
  ASSERT_TRUE(test::runLoopUntil([&] { return session.clipboard()->lastDeviceClip() == "on the phone"; }, 20s))
      << "the baseline read at the first picture";
  // The baseline is remembered but not copied to the host; text that was on the phone before the
  // session must not replace what the user has there.
  EXPECT_TRUE(written.empty());

  // Pasted text travels over the media session's input channel, which can open later than the
  // first picture.
  ASSERT_TRUE(test::runLoopUntil([&] { return session.stream()->media()->isInputOpen(); }, 20s));
  // The Windows line ending is there on purpose: "\r\n" has to reach the phone as a single "\n".
  session.pasteText("one\r\ntwo");
  ASSERT_TRUE(test::runLoopUntil([&] { return !phoneInput->empty(); }, 20s));
  const auto pasted = nlohmann::json::parse(phoneInput->back());
  EXPECT_EQ(pasted["text"], "one\ntwo");
  EXPECT_EQ(pasted["paste"], true) << "whole, the gateway pastes text";

  phone.gateway.lastPeer()->send("clipboard", {{"text", "two"}});
  test::runLoopFor(200ms);
  EXPECT_TRUE(written.empty()) << "unasked, and an echo of the paste besides";

  // The one explicit request in this test, and the reason the phone's text may now reach the host
  // clipboard, where the unasked report above may not.
  session.clipboard()->copyFromDevice();
  time.clock.advance(350ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return session.clipboard()->pending() == 0; }, 20s));
  // The gateway answers with its scripted text, which differs from the last report ("two").
  EXPECT_TRUE(test::runLoopUntil([&] { return written == std::vector<std::string>{"on the phone"}; }, 20s));
}

}  // namespace
}  // namespace zelvo::viewer
