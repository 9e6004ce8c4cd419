#include "core/api/webrtc/frame_reassembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One "frames" message: the 12-byte big-endian header, then the body.
Bytes chunk(std::uint32_t id, std::uint16_t index, std::uint16_t count, std::uint32_t total, std::string body) {
  Bytes message = {static_cast<std::uint8_t>(id >> 24U),    static_cast<std::uint8_t>(id >> 16U),
                   static_cast<std::uint8_t>(id >> 8U),     static_cast<std::uint8_t>(id),
                   static_cast<std::uint8_t>(index >> 8U),  static_cast<std::uint8_t>(index),
                   static_cast<std::uint8_t>(count >> 8U),  static_cast<std::uint8_t>(count),
                   static_cast<std::uint8_t>(total >> 24U), static_cast<std::uint8_t>(total >> 16U),
                   static_cast<std::uint8_t>(total >> 8U),  static_cast<std::uint8_t>(total)};
  for (char c : body) message.push_back(static_cast<std::uint8_t>(c));
  return message;
}

// Feeds the messages in order and gives every frame that came out, as text.
std::vector<std::string> feed(FrameReassembler& reassembler, const std::vector<Bytes>& messages) {
  std::vector<std::string> frames;
  for (const auto& message : messages) {
    GPtr<GBytes> bytes(g_bytes_new(message.data(), message.size()));
    if (GPtr<GBytes> frame = reassembler.add(bytes.get())) {
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(frame.get(), &size));
      frames.emplace_back(data == nullptr ? "" : std::string(data, size));
    }
  }
  return frames;
}

TEST(FrameReassembler, JoinsChunksAndDropsWhatCannotBeAFrame) {
  struct Case {
    const char* name;
    std::vector<Bytes> messages;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"one chunk", {chunk(1, 0, 1, 5, "hello")}, {"hello"}},
      {"in order", {chunk(1, 0, 3, 9, "abc"), chunk(1, 1, 3, 9, "def"), chunk(1, 2, 3, 9, "ghi")}, {"abcdefghi"}},
      {"reverse order", {chunk(2, 2, 3, 0, "ghi"), chunk(2, 1, 3, 0, "def"), chunk(2, 0, 3, 0, "abc")}, {"abcdefghi"}},
      {"total 0 takes any size", {chunk(3, 0, 2, 0, "x"), chunk(3, 1, 2, 0, "yz")}, {"xyz"}},
      {"empty chunks", {chunk(4, 0, 2, 0, ""), chunk(4, 1, 2, 0, "")}, {""}},
      {"a newer frame drops the unfinished older one",
       {chunk(7, 0, 2, 0, "a"), chunk(8, 0, 2, 0, "b"), chunk(7, 1, 2, 0, "c"), chunk(8, 1, 2, 0, "d")},
       {}},
      {"a newer frame completes on its own",
       {chunk(7, 0, 2, 0, "a"), chunk(8, 0, 2, 0, "b"), chunk(8, 1, 2, 0, "d")},
       {"bd"}},
      {"a duplicate does not count twice",
       {chunk(5, 0, 2, 0, "a"), chunk(5, 0, 2, 0, "a"), chunk(5, 1, 2, 0, "b")},
       {"ab"}},
      {"an index equal to the count is ignored",
       {chunk(5, 0, 2, 0, "a"), chunk(5, 2, 2, 0, "x"), chunk(5, 1, 2, 0, "b")},
       {"ab"}},
      {"later chunks' counts are not looked at", {chunk(5, 0, 2, 0, "a"), chunk(5, 1, 9, 0, "b")}, {"ab"}},
      {"a count of 0 changes nothing",
       {chunk(6, 0, 2, 0, "a"), chunk(9, 0, 0, 0, "zz"), chunk(6, 1, 2, 0, "b")},
       {"ab"}},
      {"short messages change nothing",
       {chunk(6, 0, 2, 0, "a"), Bytes(11, 0), Bytes{}, chunk(6, 1, 2, 0, "b")},
       {"ab"}},
      {"frames one after another",
       {chunk(1, 0, 1, 0, "p"), chunk(1, 0, 1, 0, "q"), chunk(2, 0, 1, 0, "r")},
       {"p", "q", "r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReassembler reassembler;
    EXPECT_EQ(feed(reassembler, c.messages), c.frames);
  }
}

TEST(FrameReassembler, DropsAFrameOfTheWrongSizeWithOneLineAndStartsAfresh) {
  std::vector<std::string> lines;
  ScopedConnection sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  FrameReassembler reassembler;

  EXPECT_EQ(feed(reassembler, {chunk(9, 0, 2, 1000, std::string(500, 'a')), chunk(9, 1, 2, 1000, std::string(499, 'b')),
                               chunk(9, 0, 1, 3, "new")}),
            std::vector<std::string>{"new"});
  EXPECT_EQ(lines, std::vector<std::string>{"webrtc: frame 9 is 999/1000 bytes (dropped)"});
}

TEST(FrameReassembler, ResetForgetsTheFrameInProgress) {
  FrameReassembler reassembler;
  EXPECT_TRUE(feed(reassembler, {chunk(1, 0, 2, 0, "a")}).empty());
  reassembler.reset();
  EXPECT_TRUE(feed(reassembler, {chunk(1, 1, 2, 0, "b")}).empty()) << "the first half was forgotten";
  EXPECT_EQ(feed(reassembler, {chunk(1, 0, 2, 0, "a")}), std::vector<std::string>{"ab"});
}

}  // namespace
}  // namespace zelvo::api
