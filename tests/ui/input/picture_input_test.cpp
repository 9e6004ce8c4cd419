// The picture's input controller in a real window under Xvfb, its messages carried to the service double's phone
// over a real media session.

#include "ui/input/picture_input.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <libsoup/soup.h>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_caps.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/input/input_sink.h"
#include "core/theme/app_palette.h"
#include "core/util/debug_log.h"
#include "gateway/gateway_server.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/input/host_keys.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;

constexpr const char* kPictureTicket = "tk-input+1";
// The picture's box inside the 400 × 500 drawing area.
constexpr PictureBox kBox{50, 40, 300, 400};

// Kinds other than video get an empty list, and video gets a single H.264 entry, so these tests
// have just one video codec to negotiate.
std::vector<api::CodecCapability> pictureInputH264(std::string_view kind) {
  if (kind != "video") return {};
  return {{"video/H264", 90000, {}, "packetization-mode=1;profile-level-id=42e01f", {"nack", "nack pli"}}};
}

Task<api::CodecProbe> pictureInputProbe() {
  api::CodecProbe probe;
  probe.listed = {api::VideoCodec::h264};
  co_return probe;
}

// Only counts frames; the fixture takes the first one as the sign that the stream is running.
struct PictureInputSink : api::FrameSink {
  void showFrame(const api::VideoFrame&) override { ++frames; }
  int frames = 0;
};

// A window whose drawing area shows a fixed picture box, with the controller on it.
struct PictureWindow {
  // The controller is built on the area, so the area has to be declared before it; members go in
  // reverse order, which also ends the controller first.
  explicit PictureWindow(input::InputSend send, PictureInputHooks hooks, Clock& clock)
      : input(
            area, [] { return std::optional<PictureBox>(kBox); }, std::move(send), std::move(hooks), clock) {
    // With the window fixed in size, this request sets the coordinates the tests use: the box
    // spans x 50 to 350 and y 40 to 440, leaving a margin on every side for events off the
    // picture.
    area.set_size_request(400, 500);
    area.set_can_focus(true);
    area.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      cr->set_source_rgb(0.05, 0.05, 0.05);
      cr->paint();
      cr->set_source_rgb(0.2, 0.22, 0.25);
      cr->rectangle(kBox.x, kBox.y, kBox.width, kBox.height);
      cr->fill();
      // The echo is painted last, or the picture's rectangle would cover it.
      input.paintEcho(cr->cobj());
      return false;
    });
    input.attachKeys(area);
    window.add(area);
    window.set_resizable(false);
    window.show_all();
    test::showAndWaitForDraw(window);
    // Keys go to the focused widget, so focus is taken once the window is up.
    area.grab_focus();
  }
  ~PictureWindow() { window.hide(); }

  Gtk::Window window;
  Gtk::DrawingArea area;
  PictureInput input;
};

class PictureInputOnPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    streaming.codecChoice.setProbe(pictureInputProbe);
    streaming.codecChoice.setReceiverCapabilities(pictureInputH264);
    server.reset(soup_server_new(nullptr, nullptr));
    // Port 0 lets the system pick a free port, which is then read back from the server's own
    // address list.
    ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server.get());
    base = "ws://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    gateway = std::make_unique<fakecloud::GatewayServer>(server.get(), [](std::string_view ticket) {
      return ticket == kPictureTicket ? std::optional<std::string>("device-1") : std::nullopt;
    });
  }

  void TearDown() override {
    // Teardown runs from the user of each object to the object itself: the window sends into the
    // session, and the session was built on the link, so each goes before what it relies on.
    picture.reset();
    if (session) test::runTask(session->dispose());
    session.reset();
    if (link) test::runTask(link->dispose());
    time.clock.advance(11s);
    link.reset();
    gateway.reset();
    soup_server_disconnect(server.get());
    test::drainLoop();
  }

  // Opens the phone's stream and shows the window whose input goes to it.
  fakecloud::FakePhone& open(PictureInputHooks hooks = {}) {
    // Each step needs the one before it: the link must be accepted before the session opens, and a
    // frame and the input channel must be there before the window is wired up. Input made earlier
    // would have no channel to travel on.
    test::runTask(link->connect(api::GatewaySession{base, kPictureTicket}));
    EXPECT_TRUE(runLoopUntil([&] { return gateway->lastPeer() != nullptr && gateway->lastPeer()->isAccepted(); }));
    test::runTask(session->open());
    EXPECT_TRUE(runLoopUntil([&] { return frames.frames >= 1 && session->isInputOpen(); }, 20s));
    sink.setDeliver([this](const nlohmann::ordered_json& message) { session->sendInput(message); });
    picture = std::make_unique<PictureWindow>([this](const api::StreamInput& message) { sink.send(message); },
                                              std::move(hooks), time.clock);
    return *gateway->lastPeer()->phone();
  }

  // The phone's messages once `count` arrived, as JSON.
  std::vector<nlohmann::json> received(fakecloud::FakePhone& phone, std::size_t count) {
    // Returns everything the phone has received since the stream opened, not just the newest
    // messages, so callers index from a running offset. Too few within the time limit is recorded
    // as a failure, but the messages that did arrive are still returned.
    EXPECT_TRUE(runLoopUntil([&] { return phone.inputMessages().size() >= count; }, 10s))
        << phone.inputMessages().size() << " of " << count;
    std::vector<nlohmann::json> messages;
    for (const auto& text : phone.inputMessages()) messages.push_back(nlohmann::json::parse(text));
    return messages;
  }

  Gtk::Window& window() { return picture->window; }

  test::VirtualTime time;
  GPtr<SoupServer> server;
  std::string base;
  std::unique_ptr<fakecloud::GatewayServer> gateway;
  api::StreamingMemory streaming{test::memoryLocalStore(), appClock()};
  std::unique_ptr<api::GatewayConnection> link = api::GatewayConnection::pending(streaming);
  PictureInputSink frames;
  // Refers to the link and the frame sink, so both are declared above it and outlive it.
  std::unique_ptr<api::WebRtcSession> session = std::make_unique<api::WebRtcSession>(
      *link, frames, api::WebRtcOptions{.keepIceOnLoopback = true, .audioSink = "fakesink"});
  input::ViewerInputSink sink;
  std::unique_ptr<PictureWindow> picture;
  std::vector<std::string> logLines;
  // Declared after the list it appends to, so the sink is disconnected before the list is
  // destroyed.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });
};

std::string typeOf(const nlohmann::json& message) { return message.at("type").get<std::string>(); }

// One stream carries the whole scenario, and messages pile up from step to step. The offset kept
// in `seen` marks where each new step begins, so a step that sends one message too many upsets the
// later ones as well.
TEST_F(PictureInputOnPhone, AClickADragARightClickAWheelNotchAndKeysArriveOnInput) {
  fakecloud::FakePhone& phone = open();

  // A click in the middle of the picture.
  test::clickAt(window(), 200, 240);
  // The click lies at (200 - 50) / 300 = 0.5 across and (240 - 40) / 400 = 0.5 down the box.
  auto messages = received(phone, 2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(typeOf(messages[0]), "touch_down");
  EXPECT_DOUBLE_EQ(messages[0]["x"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(messages[0]["y"].get<double>(), 0.5);
  EXPECT_FALSE(messages[0].contains("pointer_id")) << "one finger without multi-touch";
  EXPECT_EQ(typeOf(messages[1]), "touch_up");

  // A drag from the top-left corner of the picture to beyond its right edge: clamped there.
  test::buttonDownAt(window(), 50, 40, 1);
  test::movePointerTo(window(), 120, 100);
  test::movePointerTo(window(), 390, 240);
  test::buttonUpAt(window(), 390, 240, 1);
  // The number of moves is not fixed, since GTK may merge pointer motion, so the wait looks for
  // the final lift. Five is the least possible: two messages from the click, then a down, one move
  // and an up.
  ASSERT_TRUE(runLoopUntil([&] {
    const auto& all = phone.inputMessages();
    return all.size() >= 5 && nlohmann::json::parse(all.back())["type"] == "touch_up";
  }));
  messages = received(phone, 5);
  EXPECT_EQ(typeOf(messages[2]), "touch_down");
  EXPECT_DOUBLE_EQ(messages[2]["x"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(messages[2]["y"].get<double>(), 0.0);
  for (std::size_t index = 3; index + 1 < messages.size(); ++index) EXPECT_EQ(typeOf(messages[index]), "touch_move");
  // The pointer stopped at (390 - 50) / 300, about 1.13, which is cut to 1.0; the height needs no
  // cut.
  EXPECT_DOUBLE_EQ(messages.back()["x"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(messages.back()["y"].get<double>(), 0.5);
  // Taken from the actual count because the drag's number of moves can vary.
  std::size_t seen = messages.size();

  // A right click: held on the phone until 650 ms after its press.
  test::buttonDownAt(window(), 200, 240, 3);
  test::buttonUpAt(window(), 200, 240, 3);
  messages = received(phone, seen + 1);
  // Real time passes here while the virtual clock stands still, so a lift sent right at the
  // button's release would show up now.
  test::runLoopFor(100ms);
  EXPECT_EQ(phone.inputMessages().size(), seen + 1) << "the up waits for the hold";
  time.clock.advance(650ms);
  messages = received(phone, seen + 2);
  EXPECT_EQ(typeOf(messages[seen]), "touch_down");
  EXPECT_EQ(typeOf(messages[seen + 1]), "touch_up");
  // The message's own time has to show the full hold too, although the mouse button was let go at
  // once.
  EXPECT_DOUBLE_EQ(messages[seen + 1]["t"].get<double>(), messages[seen]["t"].get<double>() + 650);
  seen += 2;

  // A wheel notch down: a virtual finger swipes up by 40 and lifts 90 ms later.
  test::wheelNotchAt(window(), 200, 240, true);
  // The down and the move come without any clock step; only the lift waits. The finger starts 200
  // pixels down the box, so a swipe of 40 ends at 160 of 400.
  messages = received(phone, seen + 2);
  time.clock.advance(90ms);
  messages = received(phone, seen + 3);
  EXPECT_EQ(typeOf(messages[seen]), "touch_down");
  EXPECT_DOUBLE_EQ(messages[seen]["y"].get<double>(), 0.5);
  EXPECT_EQ(typeOf(messages[seen + 1]), "touch_move");
  EXPECT_DOUBLE_EQ(messages[seen + 1]["y"].get<double>(), 160.0 / 400.0);
  EXPECT_EQ(typeOf(messages[seen + 2]), "touch_up");
  seen += 3;

  // Typed keys: a letter, Shift with a letter, Enter, and Ctrl+Backspace.
  test::pressKey(window(), GDK_KEY_a);
  test::keyDown(window(), GDK_KEY_Shift_L);
  test::pressKey(window(), GDK_KEY_b);
  test::keyUp(window(), GDK_KEY_Shift_L);
  test::pressKey(window(), GDK_KEY_Return);
  test::keyDown(window(), GDK_KEY_Control_L);
  test::pressKey(window(), GDK_KEY_BackSpace);
  test::keyUp(window(), GDK_KEY_Control_L);
  // Shift and Control send nothing by themselves: they show only as the capital B and as the
  // modifier on backspace, which leaves four messages.
  messages = received(phone, seen + 4);
  // The raw texts are compared instead of the parsed ones, so the order of the fields counts as
  // well.
  const std::vector<std::string> keys(phone.inputMessages().begin() + static_cast<std::ptrdiff_t>(seen),
                                      phone.inputMessages().end());
  EXPECT_EQ(keys, (std::vector<std::string>{R"({"type":"text","text":"a"})", R"({"type":"text","text":"B"})",
                                            R"({"type":"key","key":"enter"})",
                                            R"({"type":"key","key":"backspace","modifiers":["ctrl"]})"}));

  // Touches never reach the log; every other message does, in one line each.
  std::vector<std::string> inputLines;
  for (const auto& line : logLines) {
    if (line.starts_with("viewer[input]")) inputLines.push_back(line);
  }
  // The lines for typed text name only the kind of message, so the characters typed stay out of
  // the log.
  EXPECT_EQ(inputLines, (std::vector<std::string>{"viewer[input]: text", "viewer[input]: text",
                                                  "viewer[input]: key enter", "viewer[input]: key backspace"}));
}

// Full screen and the controls are handled by the hooks alone and send the phone nothing. Turning
// does both: the phone gets a rotate message and the hook is told the same quarter turn.
TEST_F(PictureInputOnPhone, TheViewersKeysRunItsActionsAndCtrlShiftRTurnsThePhone) {
  std::vector<std::string> ran;
  std::vector<int> turns;
  PictureInputHooks hooks;
  hooks.toggleFullscreen = [&] { ran.push_back("full screen"); };
  hooks.toggleControls = [&] { ran.push_back("controls"); };
  hooks.canSetRotation = [] { return true; };
  hooks.rotated = [&](int quarterTurns) { turns.push_back(quarterTurns); };
  fakecloud::FakePhone& phone = open(std::move(hooks));

  test::pressKey(window(), GDK_KEY_F11);
  test::keyDown(window(), GDK_KEY_Control_L);
  test::pressKey(window(), GDK_KEY_k);
  test::keyDown(window(), GDK_KEY_Shift_L);
  test::pressKey(window(), GDK_KEY_r);
  test::keyUp(window(), GDK_KEY_Shift_L);
  test::keyUp(window(), GDK_KEY_Control_L);
  test::pressKey(window(), GDK_KEY_Escape);  // no dismiss action here yet: nothing happens, nothing is sent
  auto messages = received(phone, 1);
  // The expected message is already here; this extra time gives an unwanted one the chance to
  // arrive before the exact comparison.
  test::runLoopFor(200ms);
  EXPECT_EQ(phone.inputMessages(), std::vector<std::string>{R"({"type":"rotate","rotation":1})"});
  EXPECT_EQ(ran, (std::vector<std::string>{"full screen", "controls"}));
  EXPECT_EQ(turns, std::vector<int>{1});
}

// A window without a phone, for what needs no network: the input method and the echo.
class PictureInputWindow : public ::testing::Test {
 protected:
  // Hands a made-up event to the drawing area, as the toolkit would.
  void deliver(GdkEvent* event) {
    // A made-up event carries no device of its own, so the seat's pointer is filled in before the
    // widget sees it.
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(picture.area.gobj()), event);
    gdk_event_free(event);
  }
  void touchEvent(GdkEventType type, int sequence, double x, double y, guint32 time) {
    GdkEvent* event = gdk_event_new(type);
    // Freeing the event also drops a reference to its window, so it must be given one of its own.
    event->touch.window = GDK_WINDOW(g_object_ref(picture.area.get_window()->gobj()));
    // The sequence serves only as an identity that ties one finger's events together; the number
    // is never a real address.
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>(static_cast<std::intptr_t>(sequence));
    event->touch.x = x;
    event->touch.y = y;
    event->touch.time = time;
    deliver(event);
  }

  test::VirtualTime time;
  std::vector<std::string> sent;
  int mousePresses = 0;
  int leaves = 0;
  // Its callbacks write to the list and counters above, so those have to be constructed first and
  // destroyed last.
  PictureWindow picture{[this](const api::StreamInput& message) { sent.push_back(message.toString()); },
                        {.mousePressed = [this] { ++mousePresses; }, .pointerLeft = [this] { ++leaves; }},
                        time.clock};
};

TEST_F(PictureInputWindow, TouchScreenFingersGoAsSlotsWithMultiTouch) {
  picture.input.setMultiTouch(true);
  touchEvent(GDK_TOUCH_BEGIN, 11, 200, 240, 1000);
  touchEvent(GDK_TOUCH_BEGIN, 12, 50, 40, 1010);
  touchEvent(GDK_TOUCH_BEGIN, 13, 10, 10, 1015);  // off the picture: not a finger
  touchEvent(GDK_TOUCH_UPDATE, 12, 350, 40, 1020);
  touchEvent(GDK_TOUCH_UPDATE, 13, 100, 100, 1025);
  touchEvent(GDK_TOUCH_END, 11, 200, 240, 1030);
  touchEvent(GDK_TOUCH_CANCEL, 12, 350, 40, 1040);
  // Fingers 11 and 12 become pointers 0 and 1. Finger 13 began outside the box, so even its later
  // move to (100, 100), inside it, sends nothing. Both lifts carry the time 1030, and pointer 1
  // goes up where it last was, at the right edge.
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"({"type":"touch_down","x":0.5,"y":0.5,"t":1000.0,"pointer_id":0})",
                      R"({"type":"touch_down","x":0.0,"y":0.0,"t":1010.0,"pointer_id":1})",
                      R"({"type":"touch_move","x":1.0,"y":0.0,"t":1020.0,"pointer_id":1})",
                      R"({"type":"touch_up","x":0.5,"y":0.5,"t":1030.0,"pointer_id":0})",
                      R"({"type":"touch_up","x":1.0,"y":0.0,"t":1030.0,"pointer_id":1})",
                  }));
  EXPECT_EQ(mousePresses, 0) << "a finger is no mouse";
}

TEST_F(PictureInputWindow, AMousePressAndLeavingThePictureTellTheViewer) {
  // GTK hands motion over at the next frame: keep frames coming until it has.
  int motions = 0;
  // Connected ahead of the default handler, and returning false lets the event carry on to the
  // others.
  ScopedConnection counting = picture.area.signal_motion_notify_event().connect(
      [&](GdkEventMotion*) {
        ++motions;
        return false;
      },
      false);
  const auto moveTo = [&](int x, int y) {
    const int before = motions;
    test::movePointerTo(picture.window, x, y);
    // Waiting for each motion keeps one move from being merged with the next. A failed assertion
    // here leaves only this lambda, and the test itself goes on.
    ASSERT_TRUE(runLoopUntil([&] {
      picture.area.queue_draw();
      return motions > before;
    }));
  };
  moveTo(120, 130);
  moveTo(121, 130);
  EXPECT_EQ(leaves, 0);
  moveTo(20, 240);  // off the picture, still on the area
  EXPECT_EQ(leaves, 1);
  // The pointer was already off the picture, so moving about outside it is not a second leave.
  moveTo(20, 20);
  EXPECT_EQ(leaves, 1);
  test::clickAt(picture.window, 10, 10);
  EXPECT_EQ(mousePresses, 0) << "a press off the picture is not the phone's";
  EXPECT_TRUE(sent.empty());
  test::clickAt(picture.window, 100, 100);
  EXPECT_EQ(mousePresses, 1);
  // A full click is a down and an up, but it counts as one mouse press.
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PictureInputWindow, DeadKeysComposeTheirCharacter) {
  // Builds a press with only a key value and hands it straight to the area, so no keyboard layout
  // needs to have a dead key. As with touches, the event needs its own window reference and a
  // device.
  const auto key = [&](guint keyval) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(picture.window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(picture.area.gobj()), event);
    gdk_event_free(event);
  };
  key(GDK_KEY_dead_acute);
  EXPECT_TRUE(sent.empty()) << "a dead key types nothing by itself";
  // The accent is held back until this letter arrives, and the two then go out as one character in
  // a single text message.
  key(GDK_KEY_e);
  EXPECT_EQ(sent, std::vector<std::string>{R"({"type":"text","text":"é"})"});
}

TEST_F(PictureInputWindow, AHeldPressShowsItsRingAndTheEchoFadesAway) {
  test::buttonDownAt(picture.window, 200, 240, 1);
  test::settle(picture.window);
  const auto held = test::saveScreenshot(picture.window, "picture_input_echo");
  // The dot under the finger is the accent colour over the picture; the ring stands 9 px away.
  const auto dot = test::pixelAt(held, 200, 240);
  // This point is inside the picture but far from the press, so it gives the plain picture colour
  // to compare with.
  const auto ground = test::pixelAt(held, 120, 120);
  EXPECT_GT(dot.r, ground.r + 20) << "gold over grey";
  EXPECT_NE(test::pixelAt(held, 209, 240), ground);
  test::buttonUpAt(picture.window, 200, 240, 1);
  // The lift goes out with the release; only the drawn echo lingers.
  ASSERT_EQ(sent.size(), 2u);

  time.clock.advance(500ms);
  test::settle(picture.window);
  EXPECT_TRUE(picture.input.touch().echoes()->marks().empty()) << "faded after 420 ms";
  EXPECT_FALSE(picture.input.touch().echoes()->isTicking()) << "the frame clock is let go";
  const auto after = test::saveScreenshot(picture.window, "picture_input_echo_gone");
  // Both points show the bare picture again, so no trace of the dot is left.
  EXPECT_EQ(test::pixelAt(after, 200, 240), test::pixelAt(after, 120, 120));
}

TEST(HostKeys, KeyValuesBecomeLogicalKeysAndCharacters) {
  using K = input::LogicalKey;
  // Different key values can share one logical key, as both cases of R do, and the keypad's arrow
  // counts as a plain arrow. The browser's home key stays apart from Home, and a letter without a
  // logical key of its own, such as Q, becomes other.
  const std::pair<guint, K> cases[] = {
      {GDK_KEY_R, K::keyR},
      {GDK_KEY_r, K::keyR},
      {GDK_KEY_ISO_Left_Tab, K::tab},
      {GDK_KEY_KP_Enter, K::numpadEnter},
      {GDK_KEY_KP_Up, K::arrowUp},
      {GDK_KEY_Super_L, K::metaLeft},
      {GDK_KEY_HomePage, K::browserHome},
      {GDK_KEY_Home, K::home},
      {GDK_KEY_q, K::other},
  };
  for (const auto& [keyval, key] : cases) EXPECT_EQ(logicalKeyOf(keyval), key) << keyval;

  // A Cyrillic letter is named by the Latin letter of its key on another layout: Ctrl+V pastes in Russian too.
  EXPECT_EQ(latinLetterAmong({{0, GDK_KEY_Cyrillic_em}, {1, GDK_KEY_Cyrillic_EM}, {0, GDK_KEY_v}, {1, GDK_KEY_V}}),
            K::keyV);
  // The first number of each pair is the shift level: V is skipped for being at level 1, and the
  // letter left at level 0 is not Latin.
  EXPECT_EQ(latinLetterAmong({{1, GDK_KEY_V}, {0, GDK_KEY_Cyrillic_em}}), K::other) << "only unshifted letters";
  // Q settles the search even though it has no logical key of its own, so the V after it is not
  // taken.
  EXPECT_EQ(latinLetterAmong({{0, GDK_KEY_q}, {0, GDK_KEY_v}}), K::other) << "the first Latin letter names it";
  EXPECT_EQ(logicalKeyOf(GDK_KEY_eacute, 0), K::other) << "a letter with no key in the keymap stays other";
  EXPECT_EQ(characterOf(GDK_KEY_eacute), "é");
  EXPECT_EQ(characterOf(GDK_KEY_space), " ");
  // A key that types nothing gives an empty string.
  EXPECT_EQ(characterOf(GDK_KEY_F5), "");
}

}  // namespace
}  // namespace zelvo::ui
