// The phone asking for this computer's microphone and camera, in a real window over the service double's phone:
// the question sheet, "Not now" remembered, a close while asking, the toasts of a device that cannot start, the
// chips of the devices sent and their taps.

#include <gtest/gtest.h>

#include "core/api/webrtc/host_capture.h"
#include "core/state/app_state.h"
#include "core/viewer/capture_requests.h"
#include "support/phone_on_loopback.h"
#include "support/refused_capture_source.h"
#include "support/ui/accessible_find.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/viewer/capture_chips.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using viewer::Capture;

json said(const std::string& state) { return {{"state", state}}; }
json said(const std::string& state, const std::string& reason) { return {{"state", state}, {"reason", reason}}; }
json camera(int width, int height, int fps = 15) {
  return {{"facing", "front"}, {"width", width}, {"height", height}, {"fps", fps}};
}

class CaptureInViewer : public test::ViewerWindowFixture {
 protected:
  CaptureInViewer() {
    gst_init(nullptr, nullptr);
    test::registerRefusedCaptureSource();
  }
  ~CaptureInViewer() override {
    closeViewer();
    EXPECT_EQ(api::liveCaptures(), 0) << "the viewer's end lets every device go";
  }

  ViewerScreen& openViewer(api::CaptureSources sources = {"audiotestsrc is-live=true wave=silence",
                                                          "videotestsrc is-live=true pattern=ball"}) {
    signInDemo();
    ViewerScreen::Options options = onLoopback();
    options.media.capture = std::move(sources);
    ViewerScreen& viewer = ViewerWindowFixture::openViewer("ph_work", std::move(options));
    EXPECT_TRUE(picturesDrawn(viewer, 2));
    return viewer;
  }
  fakecloud::GatewayPeer& peer() { return *phone.gateway.lastPeer(); }
  Gdk::Rectangle boxOf(Gtk::Widget& widget) { return test::boxIn(window, widget); }
  // The widget named `name` once it is on screen, else none after 20 s.
  Gtk::Widget* shown(const std::string& name) {
    Gtk::Widget* found = nullptr;
    test::runLoopUntil(
        [&] {
          found = test::findAccessible(window, name);
          return found && found->get_mapped() && found->get_allocated_width() > 1;
        },
        20s);
    if (found) test::settle(window);
    return found;
  }
  void clickOn(Gtk::Widget& widget) { test::clickMiddleOf(window, widget); }
  // The entrance of a sheet or a toast is over.
  void entranceOver() {
    test::runLoopFor(300ms);
    test::settle(window);
  }
  bool asking() { return test::findAccessible(window, "Not now") != nullptr; }
  // Waits for the count of answers of `type` to reach `count`, then gives them.
  std::vector<json> answers(std::string_view type, std::size_t count) {
    EXPECT_TRUE(test::runLoopUntil([&] { return peer().states(type).size() >= count; }, 60s)) << type;
    test::runLoopFor(50ms);  // nothing more comes
    return peer().states(type);
  }
  viewer::CaptureRequests& captures(ViewerScreen& viewer) { return *viewer.session()->captures(); }
  std::string phoneName() { return state->phones().deviceOrNull("ph_work")->name; }
};

TEST_F(CaptureInViewer, TheQuestionIsAskedOnceAndNotNowIsRememberedForTheViewing) {
  ViewerScreen& viewer = openViewer();
  peer().openMic();
  ASSERT_NE(shown("Allow microphone"), nullptr);
  for (const std::string& text :
       {std::string("Use your microphone?"),
        "An app on " + phoneName() + " is opening its microphone. Let it hear through this computer's microphone?",
        std::string("Only while that app has the microphone open. \"Microphone on\" shows at the top the whole time, "
                    "and a tap on it turns the microphone off.")}) {
    EXPECT_NE(test::findAccessible(window, text), nullptr) << text;
  }
  entranceOver();
  screenshot("capture_question_microphone");
  EXPECT_TRUE(peer().states("mic_state").empty()) << "nothing is answered while the user is asked";

  clickOn(*shown("Not now"));
  EXPECT_EQ(answers("mic_state", 1), std::vector<json>{said("denied", "declined")});
  ASSERT_TRUE(test::runLoopUntil([&] { return !asking(); }, 5s));
  peer().openMic();
  EXPECT_EQ(answers("mic_state", 2), (std::vector<json>{said("denied", "declined"), said("denied", "declined")}));
  EXPECT_FALSE(asking()) << "not asked again in this viewing";
  EXPECT_EQ(captures(viewer).asking(Capture::mic), false);

  // Each kind is asked on its own: the camera has its question, with its own words.
  peer().openCamera(camera(320, 240));
  ASSERT_NE(shown("Allow camera"), nullptr);
  EXPECT_NE(test::findAccessible(window, "Use your camera?"), nullptr);
  EXPECT_NE(test::findAccessible(window, "An app on " + phoneName() +
                                             " is opening its camera. Let it see through this computer's camera?"),
            nullptr);
  entranceOver();
  screenshot("capture_question_camera");
}

// The phone lets the device go while the user is still asked: the answer, when it comes, starts and sends
// nothing, but stands for the rest of the viewing.
TEST_F(CaptureInViewer, ACloseWhileAskingMakesTheAnswerDoNothing) {
  ViewerScreen& viewer = openViewer();
  peer().openCamera(camera(320, 240));
  Gtk::Widget* allow = shown("Allow camera");
  ASSERT_NE(allow, nullptr);
  peer().closeCamera();
  EXPECT_EQ(answers("camera_state", 1), std::vector<json>{said("stopped")});
  clickOn(*allow);
  ASSERT_TRUE(test::runLoopUntil([&] { return !asking(); }, 5s));
  test::runLoopFor(300ms);
  EXPECT_EQ(peer().states("camera_state").size(), 1u) << "the stale answer sends nothing";
  EXPECT_FALSE(captures(viewer).isOn(Capture::camera));
  EXPECT_EQ(captures(viewer).asking(Capture::camera), true) << "but it is remembered";
  EXPECT_EQ(viewer.captureChips()->chip(Capture::camera), nullptr);
  EXPECT_EQ(api::liveCaptures(), 0);
}

// The viewer goes while it asks, from under its question: the question goes with it.
TEST_F(CaptureInViewer, TheQuestionGoesWithTheViewerThatAsked) {
  ViewerScreen& viewer = openViewer();
  peer().openMic();
  ASSERT_NE(shown("Allow microphone"), nullptr);
  Route* route = Navigator::routeOf(viewer);
  ASSERT_NE(route, nullptr);
  navigator.remove(*route);
  EXPECT_TRUE(test::runLoopUntil([&] { return !asking(); }, 5s));
  EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(CaptureInViewer, ADeviceThatCannotStartIsAnsweredAndToldInAToast) {
  struct Case {
    Capture kind;
    json answer;
    std::string toast;
  };
  const Case cases[] = {
      {Capture::mic, said("denied", "permission"),
       "Microphone blocked. Allow Zelvo Cloud to use the microphone in your settings, then try again"},
      {Capture::camera, said("unavailable", "no_camera"), "This device's camera couldn't start"},
  };
  ViewerScreen& viewer = openViewer({"zelvorefusedsrc", "v4l2src device=/dev/zelvo-no-camera"});
  for (const Case& c : cases) {
    const bool mic = c.kind == Capture::mic;
    SCOPED_TRACE(mic ? "microphone" : "camera");
    mic ? peer().openMic() : peer().openCamera(camera(320, 240));
    Gtk::Widget* allow = shown(mic ? "Allow microphone" : "Allow camera");
    ASSERT_NE(allow, nullptr);
    clickOn(*allow);
    EXPECT_EQ(answers(mic ? "mic_state" : "camera_state", 1), std::vector<json>{c.answer});
    ASSERT_TRUE(test::runLoopUntil([&] { return test::shownToastText() == c.toast; }, 5s)) << test::shownToastText();
    entranceOver();
    screenshot(mic ? "capture_toast_permission" : "capture_toast_unavailable");
    EXPECT_FALSE(captures(viewer).isOn(c.kind));
    EXPECT_FALSE(viewer.captureChips()->get_visible()) << "no chip for a device that did not start";
    Toast::dismiss();
  }
}

// The chips follow what is sent, and change only when that does; each tap turns its own device off.
TEST_F(CaptureInViewer, TheChipsShowTheDevicesSentAndATapTurnsOneOff) {
  signInDemo();
  LiveDevices live;
  EventStream<> changed;
  std::vector<Capture> stopped;
  auto ground = std::make_unique<Gtk::EventBox>();
  ground->override_background_color(Gdk::RGBA("rgb(10,11,14)"));
  auto* chips =
      Gtk::manage(new CaptureChips([&] { return live; }, changed, [&](Capture kind) { stopped.push_back(kind); }));
  chips->set_margin_top(18);
  chips->set_margin_end(18);
  ground->add(*chips);
  openPage(std::move(ground));
  test::settle(window);
  EXPECT_FALSE(chips->get_visible()) << "nothing is sent";

  live = {.camera = true, .mic = true};
  changed.emit();
  test::settle(window);
  CaptureOnChip* cameraChip = chips->chip(Capture::camera);
  CaptureOnChip* micChip = chips->chip(Capture::mic);
  ASSERT_NE(cameraChip, nullptr);
  ASSERT_NE(micChip, nullptr);
  EXPECT_EQ(test::findAccessible(window, "Camera on. Turn off"), cameraChip);
  EXPECT_EQ(test::findAccessible(window, "Microphone on. Turn off"), micChip);
  const Gdk::Rectangle cameraBox = boxOf(*cameraChip);
  const Gdk::Rectangle micBox = boxOf(*micChip);
  EXPECT_EQ(cameraBox.get_x() + cameraBox.get_width(), micBox.get_x() + micBox.get_width()) << "right-aligned";
  EXPECT_EQ(window.get_allocated_width() - (cameraBox.get_x() + cameraBox.get_width()), 18);
  EXPECT_EQ(micBox.get_y(), cameraBox.get_y() + cameraBox.get_height() + CaptureChips::kGap) << "camera first";
  EXPECT_GE(cameraBox.get_height(), 34);
  screenshot("capture_chips");

  clickOn(*micChip);
  EXPECT_EQ(stopped, std::vector<Capture>{Capture::mic});
  live.mic = false;
  changed.emit();
  test::settle(window);
  EXPECT_EQ(chips->chip(Capture::mic), nullptr);
  EXPECT_EQ(boxOf(*cameraChip).get_y(), cameraBox.get_y()) << "the camera's chip stays where it was";
  clickOn(*cameraChip);
  EXPECT_EQ(stopped, (std::vector<Capture>{Capture::mic, Capture::camera}));
  live.camera = false;
  changed.emit();
  EXPECT_FALSE(chips->get_visible());
}

// With live devices: the chips come and go with them.
TEST_F(CaptureInViewer, AllowedDevicesGoLiveWithTheirChipsAndTheCameraChipStopsTheSameRequest) {
  ViewerScreen& viewer = openViewer();
  peer().openCamera(camera(320, 240));
  Gtk::Widget* allow = shown("Allow camera");
  ASSERT_NE(allow, nullptr);
  clickOn(*allow);
  EXPECT_EQ(answers("camera_state", 1), std::vector<json>{said("live")});
  peer().openMic();
  Gtk::Widget* allowMic = shown("Allow microphone");
  ASSERT_NE(allowMic, nullptr);
  clickOn(*allowMic);
  EXPECT_EQ(answers("mic_state", 1), std::vector<json>{said("live")});

  Gtk::Widget* cameraChip = shown("Camera on. Turn off");
  Gtk::Widget* micChip = shown("Microphone on. Turn off");
  ASSERT_NE(cameraChip, nullptr);
  ASSERT_NE(micChip, nullptr);
  // 18 from the panel's edge, under the close control, the camera above the microphone.
  const Gdk::Rectangle cameraBox = boxOf(*cameraChip);
  const Gdk::Rectangle micBox = boxOf(*micChip);
  const Gdk::Rectangle screen = boxOf(viewer);
  ASSERT_NE(viewer.panel(), nullptr);
  const int panel = viewer.panel()->get_visible() ? viewer.panel()->get_allocated_width() : 0;
  EXPECT_EQ(screen.get_x() + screen.get_width() - panel - (cameraBox.get_x() + cameraBox.get_width()), 18);
  EXPECT_EQ(micBox.get_y(), cameraBox.get_y() + cameraBox.get_height() + CaptureChips::kGap);
  screenshot("capture_chips_in_viewer");

  // The microphone's question leaves on an animation that still covers the chips until it is gone.
  ASSERT_TRUE(test::runLoopUntil([&] { return !asking(); }, 5s));
  test::settle(window);
  clickOn(*cameraChip);
  EXPECT_EQ(answers("camera_state", 2).back(), said("stopped", "user"));
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.captureChips()->chip(Capture::camera) == nullptr; }, 5s));
  EXPECT_NE(viewer.captureChips()->chip(Capture::mic), nullptr);
  // The same camera request (another frame rate) is answered at once without a question; another size starts it.
  peer().openCamera(camera(320, 240, 30));
  EXPECT_EQ(answers("camera_state", 3).back(), said("stopped", "user"));
  EXPECT_FALSE(asking());
  peer().openCamera(camera(640, 480));
  EXPECT_EQ(answers("camera_state", 4).back(), said("live"));
  EXPECT_FALSE(asking());
  EXPECT_TRUE(test::runLoopUntil([&] { return viewer.captureChips()->chip(Capture::camera) != nullptr; }, 5s));
}

}  // namespace
}  // namespace zelvo::ui
