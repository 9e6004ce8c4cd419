#include "core/api/webrtc/input_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::api {
namespace {

using Json = nlohmann::ordered_json;

Json touch(const char* type, std::optional<int> pointer = std::nullopt) {
  Json message = {{"type", type}, {"x", 0.5}, {"y", 0.25}, {"t", 1.5}};
  if (pointer) message["pointer_id"] = *pointer;
  return message;
}

class FakeChannel : public InputChannel {
 public:
  bool isOpen() const override { return open; }
  std::uint64_t bufferedAmount() const override { return buffered; }
  void sendText(const std::string& text) override { sent.push_back(text); }

  bool open = true;
  std::uint64_t buffered = 0;
  std::vector<std::string> sent;
};

TEST(InputChannelGate, SuppressesTheRestOfATouchWhosePressWasLost) {
  struct Step {
    Json message;
    bool open;
    bool admitted;
  };
  const Step steps[] = {
      {Json{{"type", "key"}, {"key", "enter"}}, false, false},
      {Json{{"type", "text"}, {"text", "a"}}, true, true},
      {touch("touch_down", 1), false, false},  // lost: pointer 1 remembered
      {touch("touch_down", 2), true, true},
      {touch("touch_move", 1), true, false},  // open now, but its press never went
      {touch("touch_move", 2), true, true},
      {touch("touch_up", 1), true, false},  // ends the lost touch and forgets it
      {touch("touch_down", 1), true, true},
      {touch("touch_move", 1), true, true},
      {touch("touch_move", 1), false, false},  // closed channel
      {touch("touch_up", 1), true, true},
      // A touch without pointer id is its own pointer.
      {touch("touch_down"), false, false},
      {touch("touch_move", 0), true, true},
      {touch("touch_move"), true, false},
      {touch("touch_down"), true, true},  // a delivered press forgets it too
      {touch("touch_move"), true, true},
      {touch("touch_up"), true, true},
  };
  InputChannelGate gate;
  for (std::size_t index = 0; index < std::size(steps); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(gate.admit(steps[index].message, steps[index].open), steps[index].admitted);
  }
}

TEST(InputSender, ShedsOnlyMovesWhileTheChannelIsBackedUp) {
  FakeChannel channel;
  InputSender sender;
  struct Step {
    Json message;
    std::uint64_t buffered;
    bool sent;
  };
  const Step steps[] = {
      {touch("touch_down", 0), 5000, true},
      {touch("touch_move", 0), 5000, false},  // stale
      {touch("touch_move", 0), 4097, false},  // stale
      {touch("touch_move", 0), 4096, true},
      {touch("touch_move", 0), 0, true},
      {Json{{"type", "text"}, {"text", "hi"}}, 100000, true},
      {Json{{"type", "rotate"}}, 100000, true},
      {touch("touch_up", 0), 5000, true},
  };
  std::vector<std::string> expected;
  for (const auto& step : steps) {
    channel.buffered = step.buffered;
    sender.send(step.message, &channel, false);
    if (step.sent) expected.push_back(step.message.dump());
  }
  EXPECT_EQ(channel.sent, expected);
  EXPECT_EQ(channel.sent.front(), R"({"type":"touch_down","x":0.5,"y":0.25,"t":1.5,"pointer_id":0})");
  EXPECT_EQ(sender.staleMoves(), 2);
  EXPECT_EQ(sender.takeSentMoves(), 2);
  EXPECT_EQ(sender.takeSentMoves(), 0);
}

TEST(InputSender, DropsEverythingWhileParkedOrWithoutAnOpenChannel) {
  FakeChannel channel;
  InputSender sender;
  channel.buffered = 5000;
  for (const auto& message : {touch("touch_down", 1), touch("touch_move", 1), Json{{"type", "key"}, {"key", "back"}}}) {
    sender.send(message, &channel, true);
  }
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(sender.staleMoves(), 0) << "nothing is counted while parked";
  EXPECT_EQ(sender.takeSentMoves(), 0);

  // No channel yet: the press is lost, so its move and lift stay away once the channel is there.
  sender.send(touch("touch_down", 1), nullptr, false);
  channel.buffered = 0;
  sender.send(touch("touch_move", 1), &channel, false);
  sender.send(touch("touch_up", 1), &channel, false);
  EXPECT_TRUE(channel.sent.empty());
  channel.open = false;
  sender.send(Json{{"type", "key"}, {"key", "back"}}, &channel, false);
  EXPECT_TRUE(channel.sent.empty());
  channel.open = true;
  sender.send(touch("touch_down", 1), &channel, false);
  EXPECT_EQ(channel.sent.size(), 1U);
}

}  // namespace
}  // namespace zelvo::api
