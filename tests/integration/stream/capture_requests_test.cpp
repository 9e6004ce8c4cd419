// The phone asking for this computer's microphone and camera while it is viewed: the service double's gateway sends
// the requests of an app on its real phone, GStreamer's test sources stand for the devices, and the answers come
// back to the gateway.

#include "core/viewer/capture_requests.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/api/webrtc/host_capture.h"
#include "core/util/debug_log.h"
#include "core/viewer/viewer_session.h"
#include "integration/state/app_state_fixture.h"
#include "support/counting_sink.h"
#include "support/phone_on_loopback.h"
#include "support/refused_capture_source.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Lets an app on the double's phone open and close the microphone and camera, and compares the
// states the viewer answers with what was expected. A test calls open() first, since the viewer,
// its capture requests and the gateway peer come from there, and then sends requests through that
// peer. The viewer's question is answered from the fixture's allow field, or left open for the
// test to complete through pending. A peer gathers its answers in order, so each wait names the
// running total and the newest answer is the last in the list.
json camera(int width, int height, int fps = 15) {
  return {{"facing", "front"}, {"width", width}, {"height", height}, {"fps", fps}};
}
// Without a reason the key is absent altogether, so a comparison also fails when an answer carries
// a reason nobody expected.
json said(const std::string& value) { return {{"state", value}}; }
json said(const std::string& value, const std::string& reason) { return {{"state", value}, {"reason", reason}}; }

class CaptureOnFakeCloud : public test::AppStateFixture {
 protected:
  CaptureOnFakeCloud() {
    // GStreamer has to be initialised before an element can be registered with it.
    gst_init(nullptr, nullptr);
    test::registerRefusedCaptureSource();
    signInDemo();
  }
  ~CaptureOnFakeCloud() override {
    // The viewer goes first: it was given the state's bare pointer, the sink and the clock, and
    // its end is what releases the devices counted next.
    viewer.reset();
    EXPECT_EQ(api::liveCaptures(), 0) << "the viewer's end lets every device go";
    // Timers left on the virtual clock do not fire by themselves; this brings those due within 11
    // s to their end, and the loop then runs what they started.
    time.clock.advance(11s);
    test::runLoopFor(200ms);
  }

  // Opens the phone with these capture sources and waits for its picture; the answer to each question is taken
  // from `answers` (allowed unless told), or held open when `holdQuestion`.
  fakecloud::GatewayPeer& open(api::CaptureSources sources = {"audiotestsrc is-live=true wave=silence",
                                                              "videotestsrc is-live=true pattern=ball"}) {
    api::WebRtcOptions media = test::PhoneOnLoopback::media();
    media.capture = std::move(sources);
    viewer = std::make_unique<ViewerSession>(state.get(), "ph_work", sink, ViewerSession::Options{.media = media},
                                             time.clock);
    viewer->askCapture = [this](CaptureQuestion question) -> Task<bool> {
      questions.push_back(question);
      Completer<bool> answer;
      // The copy completes the same future that is awaited below, so a test can answer a held
      // question later. A new question replaces it, so only the latest can be answered.
      pending = answer;
      if (!holdQuestion) answer.complete(allow);
      Future<bool> given = answer.future();
      co_return co_await given;
    };
    // Assigning the connection again moves the listening to the new viewer when a test opens more
    // than one.
    toastWatch = viewer->toasts.listen([this](const ViewerToast& toast) { toasts.push_back(toast); });
    viewer->start();
    // Requests are sent only once pictures arrive, so a test never races the opening of the
    // stream.
    EXPECT_TRUE(test::runLoopUntil([&] { return viewer->videoShown() && sink.frames > 2; }, 30s));
    return *phone.gateway.lastPeer();
  }
  CaptureRequests& captures() { return *viewer->captures(); }
  // Waits for the count of answers of `type` to reach `count`, then gives them.
  std::vector<json> answersOnce(fakecloud::GatewayPeer& peer, std::string_view type, std::size_t count) {
    // Waiting for at least the count, then a little longer, returns surplus answers too, and the
    // caller's comparison of the whole list fails on them.
    EXPECT_TRUE(test::runLoopUntil([&] { return peer.states(type).size() >= count; }, 60s)) << type;
    test::runLoopFor(50ms);  // nothing more comes
    return peer.states(type);
  }
  bool logged(std::string_view text) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != line.npos; });
  }

  // Set up before the constructor's body runs, so before signInDemo; the base fixture must already
  // have its client by then.
  test::PhoneOnLoopback phone{cloud, client->streaming()};
  test::CountingSink sink;
  std::unique_ptr<ViewerSession> viewer;
  std::vector<CaptureQuestion> questions;
  std::optional<Completer<bool>> pending;
  bool allow = true;
  bool holdQuestion = false;
  std::vector<ViewerToast> toasts;
  ScopedConnection toastWatch;
  std::vector<std::string> log;
  // Declared after the log, so it is disconnected before the lines it writes to are destroyed.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(CaptureOnFakeCloud, TheMicrophoneIsAskedForOnceAndNotNowIsRememberedForTheViewing) {
  // Set before the request, because the question is answered as soon as it is put.
  allow = false;
  fakecloud::GatewayPeer& peer = open();
  peer.openMic();
  EXPECT_EQ(answersOnce(peer, "mic_state", 1), std::vector<json>{said("denied", "declined")});
  ASSERT_EQ(questions.size(), 1u);
  const CaptureQuestion& asked = questions.front();
  const std::string name = state->phones().deviceOrNull("ph_work")->name;
  EXPECT_EQ(asked.title, "Use your microphone?");
  EXPECT_EQ(asked.message,
            "An app on " + name + " is opening its microphone. Let it hear through this computer's microphone?");
  EXPECT_EQ(asked.note, "Only while that app has the microphone open. \"Microphone on\" shows at the top the whole "
                        "time, and a tap on it turns the microphone off.");
  EXPECT_EQ(asked.confirmLabel, "Allow microphone");
  EXPECT_EQ(asked.cancelLabel, "Not now");

  peer.openMic();
  EXPECT_EQ(answersOnce(peer, "mic_state", 2),
            (std::vector<json>{said("denied", "declined"), said("denied", "declined")}));
  EXPECT_EQ(questions.size(), 1u) << "not asked again in this viewing";
  EXPECT_FALSE(captures().isOn(Capture::mic));
  // Three values: empty when the kind was never asked about, false after a refusal, true after a
  // consent.
  EXPECT_EQ(captures().asking(Capture::mic), false);
  EXPECT_EQ(captures().asking(Capture::camera), std::nullopt) << "each kind is asked on its own";
  EXPECT_TRUE(peer.phone()->hostSections().empty()) << "nothing was offered up";
}

TEST_F(CaptureOnFakeCloud, AnAllowedMicrophoneGoesLiveUntilThePhoneOrTheChipStopsIt) {
  fakecloud::GatewayPeer& peer = open();
  int rebuilds = 0;
  // Listening starts after open(), so the changes of the opening itself are not counted.
  ScopedConnection watch = viewer->changed.listen([&] { ++rebuilds; });
  peer.openMic();
  EXPECT_EQ(answersOnce(peer, "mic_state", 1), std::vector<json>{said("live")});
  EXPECT_TRUE(captures().isOn(Capture::mic)) << "its chip shows";
  EXPECT_GT(rebuilds, 0);
  // "live" is only the viewer's word; packets at the phone show that sound really flows.
  EXPECT_TRUE(test::runLoopUntil([&] { return peer.phone()->hostPacketsReceived("audio") > 0; }, 30s));

  // The phone lets it go; a later request starts it again with the remembered answer.
  peer.closeMic();
  // A stop by the phone carries no reason, while one by the chip below says "user".
  EXPECT_EQ(answersOnce(peer, "mic_state", 2).back(), said("stopped"));
  EXPECT_FALSE(captures().isOn(Capture::mic));
  peer.openMic();
  EXPECT_EQ(answersOnce(peer, "mic_state", 3).back(), said("live"));
  EXPECT_EQ(questions.size(), 1u);

  // The chip: stopped by the user. The microphone has no guard, so the same request starts it again.
  test::runTask(captures().stopCapture(Capture::mic));
  EXPECT_EQ(answersOnce(peer, "mic_state", 4).back(), said("stopped", "user"));
  EXPECT_FALSE(captures().isOn(Capture::mic));
  peer.openMic();
  EXPECT_EQ(answersOnce(peer, "mic_state", 5).back(), said("live"));
  // Three starts, one question: the consent outlasts both kinds of stop.
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(CaptureOnFakeCloud, ACloseWhileTheQuestionIsOpenMakesItsAnswerDoNothing) {
  holdQuestion = true;
  fakecloud::GatewayPeer& peer = open();
  peer.openMic();
  // While the question is open there is no answer to wait for, so the test watches the question
  // itself.
  ASSERT_TRUE(test::runLoopUntil([&] { return questions.size() == 1; }, 20s));
  peer.closeMic();
  EXPECT_EQ(answersOnce(peer, "mic_state", 1), std::vector<json>{said("stopped")});
  pending->complete(true);
  // Real time in which a wrongly sent "live" would show up.
  test::runLoopFor(300ms);
  EXPECT_EQ(peer.states("mic_state").size(), 1u) << "the stale answer sends nothing";
  EXPECT_FALSE(captures().isOn(Capture::mic));
  EXPECT_EQ(captures().asking(Capture::mic), true) << "but it is remembered";

  // Two requests while one question is open share it.
  peer.openCamera(camera(320, 240));
  // From here on pending belongs to the camera's question; the microphone's was completed above.
  ASSERT_TRUE(test::runLoopUntil([&] { return questions.size() == 2; }, 20s));
  EXPECT_EQ(questions.back().title, "Use your camera?");
  peer.openCamera(camera(640, 480));
  // The newer request must have replaced the older before the question is answered. No state is
  // sent yet, so the stored request is the only sign of it.
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return captures().cameraRequest() == api::CameraRequest::open(camera(640, 480)); }, 20s));
  EXPECT_EQ(questions.size(), 2u);
  pending->complete(true);
  // Two requests and one consent give a single "live", not two.
  EXPECT_EQ(answersOnce(peer, "camera_state", 1), std::vector<json>{said("live")}) << "only the newer answers";
  EXPECT_EQ(captures().cameraRequest(), api::CameraRequest::open(camera(640, 480)));
}

TEST_F(CaptureOnFakeCloud, AfterTheCameraChipTheSameRequestIsAnsweredStoppedAndAnotherSizeStartsAgain) {
  fakecloud::GatewayPeer& peer = open();
  peer.openCamera(camera(320, 240));
  EXPECT_EQ(answersOnce(peer, "camera_state", 1), std::vector<json>{said("live")});
  EXPECT_TRUE(test::runLoopUntil([&] { return peer.phone()->hostPacketsReceived("video") > 0; }, 30s));
  // Asked again while sending: answered live at once, nothing restarted.
  const int captured = api::liveCaptures();
  // Only the frame rate differs, 30 instead of 15, which does not count as another request.
  peer.openCamera(camera(320, 240, 30));
  EXPECT_EQ(answersOnce(peer, "camera_state", 2).back(), said("live"));
  // An unchanged number of live captures shows that no second camera capture was added beside the
  // running one.
  EXPECT_EQ(api::liveCaptures(), captured);

  test::runTask(captures().stopCapture(Capture::camera));
  EXPECT_EQ(answersOnce(peer, "camera_state", 3).back(), said("stopped", "user"));
  EXPECT_FALSE(captures().isOn(Capture::camera));
  // The user's stop is kept as a state of its own; it is what holds back the next request of the
  // same size.
  EXPECT_TRUE(captures().captureStopped());

  // The same facing and size (another frame rate): the user's stop stands.
  peer.openCamera(camera(320, 240, 30));
  EXPECT_EQ(answersOnce(peer, "camera_state", 4).back(), said("stopped", "user"));
  EXPECT_FALSE(captures().isOn(Capture::camera));
  // Another size is a new request: started again with the remembered answer.
  peer.openCamera(camera(640, 480));
  EXPECT_EQ(answersOnce(peer, "camera_state", 5).back(), said("live"));
  EXPECT_TRUE(captures().isOn(Capture::camera));
  // Starting with another size lifts the user's stop.
  EXPECT_FALSE(captures().captureStopped());
  EXPECT_EQ(questions.size(), 1u);

  peer.closeCamera();
  // The six answers in order: live, live, stopped by the user, stopped by the user, live, stopped.
  EXPECT_EQ(answersOnce(peer, "camera_state", 6).back(), said("stopped"));
  // A close by the phone leaves no request behind.
  EXPECT_EQ(captures().cameraRequest(), std::nullopt);
  EXPECT_FALSE(captures().isOn(Capture::camera));
}

TEST_F(CaptureOnFakeCloud, ARefusedDeviceIsAPermissionFailureAndAnyOtherIsUnavailable) {
  struct Case {
    const char* what;
    api::CaptureSources sources;
    Capture kind;
    json answer;
    std::string toast;
    std::string logLine;
  };
  // The first two cases use a source that refuses access, which is reported as a permission matter
  // with a hint to the settings. The others fail for lack of a device or of the element itself and
  // count as unavailable. Their log text is compared only up to the bracket.
  const Case cases[] = {
      {"microphone refused", {"zelvorefusedsrc", ""}, Capture::mic, said("denied", "permission"),
       "Microphone blocked. Allow Zelvo Cloud to use the microphone in your settings, then try again",
       "viewer[mic]: could not open (the microphone could not be opened (The portal said no))"},
      {"camera refused", {"", "zelvorefusedsrc"}, Capture::camera, said("denied", "permission"),
       "Camera blocked. Allow Zelvo Cloud to use the camera in your settings, then try again",
       "viewer[camera]: could not open (the camera could not be opened (The portal said no))"},
      {"no camera device", {"", "v4l2src device=/dev/zelvo-no-camera"}, Capture::camera,
       said("unavailable", "no_camera"), "This device's camera couldn't start", "viewer[camera]: could not open ("},
      {"a microphone that cannot be made", {"zelvo-no-such-source", ""}, Capture::mic,
       said("unavailable", "no_microphone"), "This device's microphone couldn't start",
       "viewer[mic]: could not open ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round expects exactly one toast and its own log line, so nothing may be left from the
    // round before.
    toasts.clear();
    log.clear();
    // A new viewer for each case brings a new peer, whose list of answers starts empty.
    fakecloud::GatewayPeer& peer = open(c.sources);
    const char* type = c.kind == Capture::mic ? "mic_state" : "camera_state";
    c.kind == Capture::mic ? peer.openMic() : peer.openCamera(camera(320, 240));
    EXPECT_EQ(answersOnce(peer, type, 1), std::vector<json>{c.answer});
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().kind, ViewerToast::Kind::captureFailed);
    EXPECT_EQ(toasts.front().text, c.toast);
    EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    EXPECT_FALSE(captures().isOn(c.kind));
    // Ended inside the loop, so that a capture left open is blamed on the case that opened it.
    viewer.reset();
    EXPECT_EQ(api::liveCaptures(), 0);
    test::runLoopFor(50ms);
  }
}

}  // namespace
}  // namespace zelvo::viewer
