/*
 * Checks the JSON lines exchanged with a viewer window, from the hand-off record to the link that
 * carries it and the host that keeps the open windows. Incoming text is fed straight to
 * link._line, which completes the hand-off future or fires the focus, theme and token streams.
 * Outgoing text lands in the fixture's lines vector through the callback given to the link. Time
 * comes from a virtual clock, so a token request times out only when a test advances it, and the
 * main loop must then run before the waiting task can finish.
 */
#include "core/viewer_window/viewer_link.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/util/virtual_clock.h"
#include "core/viewer_window/viewer_host.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;

TEST(ViewerHandoffJson, MinimalHandoffWritesOnlyTheFixedKeysAndReadsBackEqual) {
  ViewerHandoff handoff;
  handoff.deviceId = "ph_work";
  handoff.baseUrl = "https://api.example.test";
  handoff.accessToken = "tok";
  // ordered_json keeps insertion order, so the key lists compared here pin the order of writing as
  // well as the set of keys. A plain json object would sort them by name.
  const nlohmann::ordered_json out = handoff.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  // An unset optional field is left out altogether, while cascade is written even at its default
  // of 0.
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "deviceId", "baseUrl", "accessToken", "cascade"}));
  EXPECT_EQ(out["type"], "open");
  EXPECT_EQ(out["cascade"], 0);

  ViewerHandoff full = handoff;
  full.title = "Work";
  full.theme = "light";
  full.cascade = 2;
  full.earlySession = true;
  full.warmUrl = "wss://gw.example.test/ping";
  full.phone = json{{"id", "ph_work"}, {"name", "Work phone"}};
  full.noPreconnect = {"gw.example.test:443"};
  full.iceServers = {json{{"urls", "stun:stun.example.test"}}};
  const nlohmann::ordered_json written = full.toJson();
  keys.clear();
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "deviceId", "title", "baseUrl", "accessToken", "theme", "cascade",
                                            "earlySession", "warmUrl", "phone", "noPreconnect", "iceServers"}));
  // Going through text and a plain json object, which sorts its keys, shows that reading does not
  // depend on the written order.
  const ViewerHandoff read = ViewerHandoff::fromJson(json::parse(written.dump()));
  EXPECT_EQ(read.title, full.title);
  EXPECT_EQ(read.theme, full.theme);
  EXPECT_EQ(read.cascade, 2);
  EXPECT_TRUE(read.earlySession);
  EXPECT_EQ(read.warmUrl, full.warmUrl);
  EXPECT_EQ(read.phone, full.phone);
  EXPECT_EQ(read.noPreconnect, full.noPreconnect);
  EXPECT_EQ(read.iceServers, full.iceServers);
}

TEST(ViewerHandoffJson, DefaultsTruncationSkippedElementsAndWrongTypes) {
  // Null reads the same as a missing key for title and phone, and a missing deviceId becomes an
  // empty string instead of an error.
  const ViewerHandoff empty = ViewerHandoff::fromJson(json{{"type", "open"}, {"title", nullptr}, {"phone", nullptr}});
  EXPECT_EQ(empty.deviceId, "");
  EXPECT_FALSE(empty.title);
  EXPECT_FALSE(empty.phone);
  EXPECT_EQ(empty.cascade, 0);

  // Elements of the wrong type are dropped one by one: 7 and null leave only "a:443", and "x" and
  // 1 leave only the empty object.
  const ViewerHandoff mixed = ViewerHandoff::fromJson(json{{"cascade", 2.9},
                                                           {"noPreconnect", json::array({"a:443", 7, nullptr})},
                                                           {"iceServers", json::array({json::object(), "x", 1})}});
  EXPECT_EQ(mixed.cascade, 2);
  EXPECT_EQ(mixed.noPreconnect, (std::vector<std::string>{"a:443"}));
  EXPECT_EQ(mixed.iceServers.size(), 1u);
  // Fractions are cut toward zero, so -1.5 gives -1 where rounding down would give -2.
  EXPECT_EQ(ViewerHandoff::fromJson(json{{"cascade", -1.5}}).cascade, -1);
  // 1e300 does not fit an int, and a bare cast would be undefined behaviour, so the value is held
  // at the int maximum.
  EXPECT_EQ(ViewerHandoff::fromJson(json{{"cascade", 1e300}}).cascade, std::numeric_limits<int>::max());

  // Each message has one field of the wrong type, and that rejects the whole message. Nothing is
  // converted: "3" is not read as a number, nor true as 1. A wrong container throws too, unlike a
  // wrong element inside a proper array.
  const std::vector<json> wrong = {json{{"deviceId", 5}},          json{{"title", false}},
                                   json{{"baseUrl", json::array()}}, json{{"accessToken", 1}},
                                   json{{"theme", 2}},             json{{"cascade", "3"}},
                                   json{{"cascade", true}},        json{{"earlySession", "yes"}},
                                   json{{"warmUrl", 1}},           json{{"phone", json::array()}},
                                   json{{"noPreconnect", "a"}},    json{{"iceServers", json::object()}}};
  for (const json& message : wrong) {
    EXPECT_THROW(ViewerHandoff::fromJson(message), std::invalid_argument) << message.dump();
  }
}

class ViewerLinkTest : public ::testing::Test {
 protected:
  // json::parse throws on anything but one complete document, so this also proves that each sent
  // line is valid JSON by itself.
  std::vector<json> sent() const {
    std::vector<json> out;
    for (const std::string& line : lines) out.push_back(json::parse(line));
    return out;
  }
  std::vector<std::string> lines;
  VirtualClock clock;
  // Declared last so that lines and clock are built before the link and outlive it; the callback
  // writes to lines, and the link's timeout runs on clock.
  ViewerLink link{[this](std::string_view line) { lines.emplace_back(line); }, clock};
};

TEST_F(ViewerLinkTest, UnreadableLinesAreIgnoredAndOnlyTheFirstValidOpenCounts) {
  int focuses = 0;
  std::vector<std::string> themes;
  std::vector<std::optional<std::string>> tokens;
  auto f = link.focuses().listen([&] { ++focuses; });
  auto t = link.themes().listen([&](const std::string& theme) { themes.push_back(theme); });
  auto k = link.tokens().listen([&](const std::optional<std::string>& token) { tokens.push_back(token); });

  // Covers blank text, broken JSON, JSON that is not an object, a missing, non-string or unknown
  // type, and known types with a bad payload. The last entry makes fromJson throw, and that
  // exception must not escape _line.
  for (const char* ignored : {"", "   ", "not json", "[1,2]", "42", "{\"type\":7}", "{\"no\":\"type\"}",
                              "{\"type\":\"unknown\"}", "{\"type\":\"theme\"}", "{\"type\":\"theme\",\"theme\":null}",
                              "{\"type\":\"theme\",\"theme\":1}", "{\"type\":\"token\",\"accessToken\":5}",
                              "{\"type\":\"open\",\"deviceId\":5}"}) {
    link._line(ignored);
  }
  EXPECT_FALSE(link.handoff().isReady()) << "an open line with a wrong type leaves the hand-off awaited";
  EXPECT_TRUE(themes.empty());
  EXPECT_TRUE(tokens.empty());

  // The trailing carriage return must not spoil the parse, as when lines end in CRLF.
  link._line("{\"type\":\"open\",\"deviceId\":\"ph_work\",\"accessToken\":\"a\"}\r");
  link._line("{\"type\":\"open\",\"deviceId\":\"ph_other\"}");
  link._line("{\"type\":\"theme\",\"theme\":\"light\"}");
  link._line("{\"type\":\"focus\"}");
  // A null token is a real event and arrives as nullopt, whereas a null theme is ignored above.
  link._line("{\"type\":\"token\",\"accessToken\":null}");
  link._line("{\"type\":\"token\",\"accessToken\":\"b\"}");
  ASSERT_TRUE(link.handoff().isReady());
  EXPECT_EQ(test::runTask(awaitFuture(link.handoff())).deviceId, "ph_work");
  EXPECT_EQ(themes, (std::vector<std::string>{"light"}));
  EXPECT_EQ(focuses, 1);
  EXPECT_EQ(tokens, (std::vector<std::optional<std::string>>{std::nullopt, "b"}));
  EXPECT_TRUE(lines.empty()) << "nothing is answered to input lines";
}

TEST_F(ViewerLinkTest, TokenRequestAsksOnceAndTakesTheNextTokenOrNoneAfterTwelveSeconds) {
  test::RunningTask answered(link.requestToken());
  // The request is already written before the loop has run, so the task sends it as soon as it
  // starts.
  ASSERT_EQ(sent(), (std::vector<json>{json{{"type", "need_token"}}}));
  link._line("{\"type\":\"token\",\"accessToken\":\"fresh\"}");
  ASSERT_TRUE(test::runLoopUntil([&] { return answered.done(); }));
  EXPECT_EQ(answered.result(), "fresh");

  // An explicit null ends the wait with no clock advance, so it is an answer and not a timeout.
  test::RunningTask nullAnswer(link.requestToken());
  link._line("{\"type\":\"token\",\"accessToken\":null}");
  ASSERT_TRUE(test::runLoopUntil([&] { return nullAnswer.done(); }));
  EXPECT_EQ(nullAnswer.result(), std::nullopt);

  test::RunningTask silent(link.requestToken());
  clock.advance(std::chrono::milliseconds(11999));
  // Draining gives a timer that fired too early the chance to finish the task, which makes the
  // check at 11,999 ms meaningful.
  test::drainLoop();
  EXPECT_FALSE(silent.done());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return silent.done(); }));
  EXPECT_EQ(silent.result(), std::nullopt);
  // Three requests made three lines, so neither waiting nor timing out sends anything more.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(ViewerLinkTest, LogLinesStayWholeJsonEvenWithBrokenText) {
  link.log("plain");
  // The byte \xff is not valid UTF-8, and nlohmann's default dump throws on it, so log has to cope
  // with such text. The line feed must come out escaped, or one message would be split into two
  // lines.
  link.log(std::string("bad \xff byte\nsecond"));
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(sent()[0], (json{{"type", "log"}, {"line", "plain"}}));
  EXPECT_EQ(sent()[1]["type"], "log");
}

TEST(ViewerHostPassive, EmptyRegistryIgnoresClosingAndThemes) {
  ViewerHost host;
  int told = 0;
  auto listening = host.addListener([&] { ++told; });
  EXPECT_TRUE(host.openDeviceIds().empty());
  EXPECT_FALSE(host.isReady("ph_work"));
  host.closeAll();
  host.broadcastTheme("dark");
  host.dispose();
  host.dispose();
  // The count covers closeAll, broadcastTheme and both dispose calls together, so exactly one
  // notification comes from the four, and a repeated dispose is harmless.
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace zelvo
