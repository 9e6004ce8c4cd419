#include "core/util/method_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/util/async/completer.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;

Task<json> echoLater(Future<std::string> gate, json arguments) {
  std::string suffix = co_await gate;
  co_return json{{"echo", arguments}, {"suffix", suffix}};
}

TEST(MethodChannels, RoundTripsJsonThroughAnAsynchronousHandler) {
  MethodChannels channels;
  Completer<std::string> gate;
  auto registration = channels.serve("cloudphone/screen", "describe", [&gate](json arguments) {
    return echoLater(gate.future(), std::move(arguments));
  });
  test::RunningTask call(MethodChannel("cloudphone/screen", channels).invoke("describe", {{"id", 7}}));
  EXPECT_FALSE(call.done());
  gate.complete("!");
  EXPECT_TRUE(test::runLoopUntil([&] { return call.done(); }));
  EXPECT_EQ(call.result(), (json{{"echo", {{"id", 7}}}, {"suffix", "!"}}));
}

TEST(MethodChannels, AnUnservedChannelOrMethodFailsAtOnceWithNotImplemented) {
  MethodChannels channels;
  auto registration = channels.serveSync("cloudphone/links", "open", [](const json&) { return json(true); });
  struct Case {
    const char* channel;
    const char* method;
  };
  for (auto c : {Case{"cloudphone/screen", "open"}, Case{"cloudphone/links", "close"}}) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.method);
    test::RunningTask call(channels.invoke(c.channel, c.method));
    ASSERT_TRUE(call.done()) << "must fail without a turn of the loop";
    try {
      call.result();
      ADD_FAILURE() << "no error";
    } catch (const MethodNotImplemented& error) {
      EXPECT_STREQ(error.what(), "not implemented");
      EXPECT_EQ(error.channel(), c.channel);
      EXPECT_EQ(error.method(), c.method);
    }
  }
  EXPECT_EQ(test::runTask(channels.invoke("cloudphone/links", "open")), json(true));
}

TEST(MethodChannels, AHandlersExceptionReachesTheCaller) {
  MethodChannels channels;
  auto registration = channels.serveSync("c", "m", [](const json& arguments) -> json {
    throw std::invalid_argument("bad size " + arguments.dump());
  });
  EXPECT_THROW(test::runTask(channels.invoke("c", "m", {1, 2})), std::invalid_argument);
}

TEST(MethodChannels, RegistrationsEndWithTheirHandleAndAreUniquePerName) {
  MethodChannels channels;
  {
    auto registration = channels.serveSync("c", "m", [](const json&) { return json(1); });
    EXPECT_TRUE(channels.isServed("c", "m"));
    EXPECT_THROW((void)channels.serveSync("c", "m", [](const json&) { return json(2); }), std::logic_error);
    EXPECT_EQ(test::runTask(channels.invoke("c", "m")), json(1)) << "the failed second registration removed the first";
  }
  EXPECT_FALSE(channels.isServed("c", "m"));
  EXPECT_THROW(test::runTask(channels.invoke("c", "m")), MethodNotImplemented);
}

TEST(MethodChannels, ACallInFlightOutlivesItsRegistrationAndTheChannels) {
  Completer<std::string> gate;
  std::optional<test::RunningTask<json>> call;
  {
    MethodChannels channels;
    auto registration =
        channels.serve("c", "m", [&gate](json arguments) { return echoLater(gate.future(), std::move(arguments)); });
    call.emplace(channels.invoke("c", "m", "x"));
  }
  gate.complete("done");
  EXPECT_TRUE(test::runLoopUntil([&] { return call->done(); }));
  EXPECT_EQ(call->result()["suffix"], "done");
}

}  // namespace
}  // namespace zelvo
