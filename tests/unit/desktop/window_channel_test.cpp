/*
 * Checks the messages that the window operations send over a method channel, and that they finish
 * quietly when nobody answers or the answer is an error. A recording handler is registered for
 * each method name, the operations are run to completion one after another, and the recorded calls
 * are compared with the expected list, order included.
 */
#include "core/desktop/window_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;

// Serves the given methods of the window channel and records what arrives.
struct RecordingRunner {
  // The handlers capture this, so the runner has to stay at one address while they can be called;
  // a copied or moved runner would leave them writing into the old object. Each handler answers
  // null.
  RecordingRunner(MethodChannels& channels, std::vector<std::string> methods) {
    for (auto& method : methods) {
      registrations.push_back(
          channels.serveSync(WindowChannel::kChannel, method, [this, method](const json& arguments) {
            calls.emplace_back(method, arguments);
            return json(nullptr);
          }));
    }
  }
  std::vector<std::pair<std::string, json>> calls;
  // Holds what serveSync returns for as long as the runner lives.
  std::vector<MethodRegistration> registrations;
};

TEST(WindowChannel, SendsEachOperationWithItsArguments) {
  MethodChannels channels;
  RecordingRunner runner(channels, {"activate", "show", "setTitle", "setSize", "lockAspect", "resizeBy", "cascade"});
  test::runTask(WindowChannel::activate(channels));
  test::runTask(WindowChannel::show(channels));
  test::runTask(WindowChannel::setTitle("Pixel 7", channels));
  test::runTask(WindowChannel::setSize(444, 892, 300, 460, channels));
  // Absent minimum sizes are left out of the arguments altogether, not sent as null.
  test::runTask(WindowChannel::setSize(500, 900, std::nullopt, std::nullopt, channels));
  test::runTask(WindowChannel::lockAspect(0.5, 12.0, 40.0, channels));
  // With no height given, the message still carries a height of 0.
  test::runTask(WindowChannel::resizeBy(-480, channels));
  test::runTask(WindowChannel::cascade(2, channels));
  const std::vector<std::pair<std::string, json>> expected = {
      {"activate", nullptr},
      {"show", nullptr},
      {"setTitle", {{"title", "Pixel 7"}}},
      {"setSize", {{"width", 444}, {"height", 892}, {"minWidth", 300}, {"minHeight", 460}}},
      {"setSize", {{"width", 500}, {"height", 900}}},
      {"lockAspect", {{"ratio", 0.5}, {"extraWidth", 12.0}, {"extraHeight", 40.0}}},
      {"resizeBy", {{"width", -480}, {"height", 0}}},
      {"cascade", {{"step", 2}}},
  };
  EXPECT_EQ(runner.calls, expected);
}

// Nothing is registered on these channels, so each call goes unanswered and must still complete
// without throwing.
TEST(WindowChannel, EveryOperationCompletesWithoutARunner) {
  MethodChannels channels;
  EXPECT_NO_THROW(test::runTask(WindowChannel::activate(channels)));
  EXPECT_NO_THROW(test::runTask(WindowChannel::show(channels)));
  EXPECT_NO_THROW(test::runTask(WindowChannel::setTitle("x", channels)));
  EXPECT_NO_THROW(test::runTask(WindowChannel::setSize(1, 2, 3, 4, channels)));
  EXPECT_NO_THROW(test::runTask(WindowChannel::lockAspect(1, 0, 0, channels)));
  EXPECT_NO_THROW(test::runTask(WindowChannel::resizeBy(10, channels)));
  EXPECT_NO_THROW(test::runTask(WindowChannel::cascade(1, channels)));
}

TEST(WindowChannel, AnErrorAnswerIsSwallowed) {
  MethodChannels channels;
  // The handler throws instead of answering; the caller must not see that exception.
  auto failing = channels.serveSync(WindowChannel::kChannel, "activate",
                                    [](const json&) -> json { throw std::runtime_error("no window"); });
  EXPECT_NO_THROW(test::runTask(WindowChannel::activate(channels)));
}

}  // namespace
}  // namespace zelvo
