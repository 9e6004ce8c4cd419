/*
 * Covers what ViewerInputSink does with a message besides passing it on: it writes a debug line
 * for some types and remembers certain texts. The tests send messages and compare the captured log
 * lines, the delivered JSON and the list of remembered texts.
 */
#include "core/input/input_sink.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/util/debug_log.h"

namespace zelvo::input {
namespace {

TEST(ViewerInputSink, LogsEveryMessageButTouchesAndDeliversAll) {
  std::vector<std::string> lines;
  auto watch = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  std::vector<std::string> delivered;
  ViewerInputSink sink([&](const nlohmann::ordered_json& message) { delivered.push_back(message.dump()); });

  sink.send(api::StreamInput::touchDown(std::nullopt, 0.5, 0.5, 1));
  sink.send(api::StreamInput::touchMove(2, 0.5, 0.6, 2));
  sink.send(api::StreamInput::touchUp(2, 0.5, 0.6, 3));
  sink.send(api::StreamInput::key("enter"));
  sink.send(api::StreamInput::key("29", {"ctrl"}));
  sink.send(api::StreamInput::text("secret words"));
  sink.send(api::StreamInput::rotate());

  // Three touches leave no line, and the other four show neither the typed words nor the key's
  // modifiers.
  EXPECT_EQ(lines, (std::vector<std::string>{"viewer[input]: key enter", "viewer[input]: key 29", "viewer[input]: text",
                                             "viewer[input]: rotate"}));
  EXPECT_EQ(delivered.size(), 7u);
  // The finger's slot comes last and the time prints as 2.0, since the ordered JSON keeps its
  // insertion order and the stamp is a floating-point number.
  EXPECT_EQ(delivered[1], R"({"type":"touch_move","x":0.5,"y":0.6,"t":2.0,"pointer_id":2})");

  sink.setDeliver(nullptr);
  sink.send(api::StreamInput::key("home"));  // no media session: dropped
  EXPECT_EQ(delivered.size(), 7u);
}

TEST(ViewerInputSink, RemembersTheLast20TextsBeyondAscii) {
  // No deliver function is given, so remembering texts must not depend on delivery.
  ViewerInputSink sink;
  sink.send(api::StreamInput::text("plain"));
  for (int i = 0; i < 21; ++i) sink.send(api::StreamInput::text("é" + std::to_string(i)));
  sink.send(api::StreamInput::text("é5"));  // sent again: moves to the end
  ASSERT_EQ(sink.sentTexts().size(), 20u);
  // The texts é0 to é20 are 21, so é0 is dropped. Sending é5 again must not count as a new entry,
  // or é1 would have gone too.
  EXPECT_EQ(sink.sentTexts().front(), "é1") << "plain ASCII never kept; the oldest went";
  EXPECT_EQ(sink.sentTexts().back(), "é5");
  EXPECT_EQ(std::count(sink.sentTexts().begin(), sink.sentTexts().end(), "é5"), 1);
}

}  // namespace
}  // namespace zelvo::input
