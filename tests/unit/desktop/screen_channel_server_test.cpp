/*
 * Calls the window's method channel as a client would and compares both the answer and what
 * reached a fake window. ScreenChannelServer serves its methods from construction until
 * destruction, translating each call into window requests. It keeps the cookie of the current idle
 * inhibition, with 0 meaning that none is held. The fake records requests in one list, which the
 * tests empty between steps where they need to see a single call's effect.
 */
#include "core/desktop/screen_channel_server.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;

// Records what the channel asks of the window; maximised and native-window states are set by the test.
class FakeWindow : public ScreenWindow {
 public:
  void setTitle(const std::string& title) override { calls.push_back("setTitle " + title); }
  void present() override { calls.push_back("present"); }
  void setFullscreen(bool on) override { calls.push_back(on ? "fullscreen on" : "fullscreen off"); }
  std::uint32_t inhibitIdle(const std::string& reason) override {
    calls.push_back("inhibit " + reason);
    return nextCookie;
  }
  void uninhibitIdle(std::uint32_t cookie) override { calls.push_back("uninhibit " + std::to_string(cookie)); }
  bool hasNativeWindow() const override { return native; }
  bool isMaximized() const override { return maximized; }
  void maximize() override {
    calls.push_back("maximize");
    // Before a native window exists the request is recorded but changes nothing, so the test can
    // tell asking from being maximised.
    if (native) maximized = true;
  }
  void unmaximize() override {
    calls.push_back("unmaximize");
    maximized = false;
  }
  void minimize() override { calls.push_back("minimize"); }
  void close() override { calls.push_back("close"); }

  std::vector<std::string> calls;
  bool native = true;
  bool maximized = false;
  // A test sets this to 0 to play a refused inhibition.
  std::uint32_t nextCookie = 41;
};

class ScreenChannelTest : public testing::Test {
 protected:
  json call(const std::string& method, json arguments = nullptr) {
    return test::runTask(channels.invoke(ScreenChannelServer::kChannel, method, std::move(arguments)));
  }
  // Returns the calls so far and leaves an empty list, so the next check sees only newer ones.
  std::vector<std::string> takeCalls() { return std::exchange(window.calls, {}); }

  MethodChannels channels;
  FakeWindow window;
  // Declared last, so it is destroyed before the window and the channels it was given.
  ScreenChannelServer server{window, channels};
};

TEST_F(ScreenChannelTest, ServesEveryMethodOfTheTable) {
  struct Case {
    const char* method;
    json arguments;
    json answer;
    std::vector<std::string> calls;
  };
  // The rows share one window and depend on their order. The first toggle maximises it, the
  // isMaximized after that sees true, and the second toggle undoes it. toggleMaximize answers with
  // the state it has just asked for.
  const Case cases[] = {
      {"setTitle", {{"title", "Pixel 7 · Zelvo"}}, nullptr, {"setTitle Pixel 7 · Zelvo"}},
      {"activate", nullptr, nullptr, {"present"}},
      {"show", json::object(), nullptr, {"present"}},
      {"fullscreen", {{"on", true}}, true, {"fullscreen on"}},
      {"fullscreen", {{"on", false}}, true, {"fullscreen off"}},
      {"isMaximized", nullptr, false, {}},
      {"toggleMaximize", nullptr, true, {"maximize"}},
      {"isMaximized", nullptr, true, {}},
      {"toggleMaximize", nullptr, false, {"unmaximize"}},
      {"minimize", nullptr, nullptr, {"minimize"}},
      {"close", nullptr, nullptr, {"close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.arguments.dump());
    EXPECT_EQ(call(c.method, c.arguments), c.answer);
    // Emptied in each round, which also shows that a plain question such as isMaximized asks
    // nothing of the window.
    EXPECT_EQ(takeCalls(), c.calls);
  }
}

TEST_F(ScreenChannelTest, ArgumentsOfTheWrongShapeNeverFailACall) {
  struct Case {
    const char* method;
    json arguments;
    json answer;
    std::vector<std::string> calls;
  };
  // Bad arguments lead to a fallback and not to an error. setTitle without a text leaves the
  // window alone, while fullscreen takes anything but a boolean true as off, so 1 and "true" both
  // switch it off. keepAwake calls nothing here because no inhibition is held.
  const Case cases[] = {
      {"setTitle", nullptr, nullptr, {}},
      {"setTitle", "a title", nullptr, {}},
      {"setTitle", {{"name", "x"}}, nullptr, {}},
      {"setTitle", {{"title", 7}}, nullptr, {}},
      {"setTitle", {{"title", nullptr}}, nullptr, {}},
      {"fullscreen", nullptr, true, {"fullscreen off"}},
      {"fullscreen", json::object(), true, {"fullscreen off"}},
      {"fullscreen", {{"on", "true"}}, true, {"fullscreen off"}},
      {"fullscreen", {{"on", 1}}, true, {"fullscreen off"}},
      {"fullscreen", json::array({true}), true, {"fullscreen off"}},
      {"keepAwake", {{"on", "yes"}}, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.arguments.dump());
    EXPECT_EQ(call(c.method, c.arguments), c.answer);
    EXPECT_EQ(takeCalls(), c.calls);
  }
}

TEST_F(ScreenChannelTest, KeepAwakeTakesOneInhibitionAndReleasesItOnce) {
  call("keepAwake", {{"on", true}});
  // Must not ask again: a second cookie would replace the first, which could then no longer be
  // released.
  call("keepAwake", {{"on", true}});
  EXPECT_EQ(server.idleCookie(), 41u);
  call("keepAwake", {{"on", false}});
  // The cookie is already 0, so there is nothing left to release and no second uninhibit follows.
  call("keepAwake", {{"on", false}});
  EXPECT_EQ(server.idleCookie(), 0u);
  // Anything but "on": true releases, a missing map included.
  call("keepAwake", {{"on", true}});
  call("keepAwake", nullptr);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"inhibit A phone is open", "uninhibit 41",
                                                   "inhibit A phone is open", "uninhibit 41"}));
}

TEST_F(ScreenChannelTest, RefusedInhibitionIsAskedForAgain) {
  // A cookie of 0 means the request was refused. The server then holds nothing, so the off below
  // makes no uninhibit call and the next on asks once more.
  window.nextCookie = 0;
  call("keepAwake", {{"on", true}});
  call("keepAwake", {{"on", false}});
  window.nextCookie = 5;
  call("keepAwake", {{"on", true}});
  EXPECT_EQ(server.idleCookie(), 5u);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"inhibit A phone is open", "inhibit A phone is open"}));
}

TEST_F(ScreenChannelTest, WithoutANativeWindowToggleMaximizesAndIsMaximizedIsFalse) {
  window.native = false;
  window.maximized = true;  // whatever the window thinks, there is no state before it exists
  EXPECT_EQ(call("isMaximized"), false);
  // The state counts as false without a native window, so the toggle asks to maximise although the
  // fake's flag is true. The answer is the requested state, while isMaximized keeps saying false.
  EXPECT_EQ(call("toggleMaximize"), true);
  EXPECT_EQ(call("isMaximized"), false);
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"maximize"});
}

TEST_F(ScreenChannelTest, UnservedMethodsAreNotImplemented) {
  // Names must match exactly: SetTitle and "close " differ from served ones only by letter case or
  // a trailing space.
  for (const char* method : {"setSize", "lockAspect", "resizeBy", "cascade", "SetTitle", "close ", ""}) {
    SCOPED_TRACE(method);
    EXPECT_THROW(call(method, {{"width", 444}}), MethodNotImplemented);
  }
  // A refused call must not have touched the window either.
  EXPECT_TRUE(takeCalls().empty());
}

TEST(ScreenChannelServer, StopsServingWhenDropped) {
  MethodChannels channels;
  FakeWindow window;
  { ScreenChannelServer server(window, channels); }
  // The inner braces have ended the server's life, while the channels it registered with live on
  // and can still be asked.
  EXPECT_FALSE(channels.isServed(ScreenChannelServer::kChannel, "activate"));
}

}  // namespace
}  // namespace zelvo
