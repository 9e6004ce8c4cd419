/*
 * Checks how phone input becomes gateway messages: single StreamInput objects are compared with
 * their exact JSON, and longer texts go through planPaste, which returns the messages in sending
 * order and a flag saying whether text was cut off. The second argument of planPaste says whether
 * the gateway takes a whole paste as one message; without that, or when the message would be too
 * large, the text is typed in pieces with Enter keys between lines. Lengths count in UTF-16 units,
 * not bytes.
 */
#include "core/api/gateway/stream_input.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

TEST(StreamInput, WritesEachMessageExactly) {
  struct Case {
    StreamInput input;
    const char* json;
  };
  // A pointer id of nullopt leaves the field out, while 0 is still written. Orientations wrap into
  // 0 to 3, so 5 gives 1 and -1 gives 3. A rotation step from 3 wraps to 0 when its first argument
  // is true, and otherwise sends no rotation at all.
  const Case cases[] = {
      {StreamInput::key("enter"), R"({"type":"key","key":"enter"})"},
      {StreamInput::key("29", {"ctrl"}), R"({"type":"key","key":"29","modifiers":["ctrl"]})"},
      {StreamInput::text("hé"), R"({"type":"text","text":"hé"})"},
      {StreamInput::text("a\nb", true), R"({"type":"text","text":"a\nb","paste":true})"},
      {StreamInput::touchDown(std::nullopt, 1, 0.25, 1000.5), R"({"type":"touch_down","x":1.0,"y":0.25,"t":1000.5})"},
      {StreamInput::touchMove(1, 0.5, 1, 2), R"({"type":"touch_move","x":0.5,"y":1.0,"t":2.0,"pointer_id":1})"},
      {StreamInput::touchUp(0, 0, 0, 3), R"({"type":"touch_up","x":0.0,"y":0.0,"t":3.0,"pointer_id":0})"},
      {StreamInput::rotate(), R"({"type":"rotate"})"},
      {StreamInput::orientation(5), R"({"type":"rotate","rotation":1})"},
      {StreamInput::orientation(-1), R"({"type":"rotate","rotation":3})"},
      {rotationStep(true, 3), R"({"type":"rotate","rotation":0})"},
      {rotationStep(false, 3), R"({"type":"rotate"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.input.toString(), c.json);
}

// Flattens a plan into strings, with keys in angle brackets, so that one comparison covers both
// content and order.
std::vector<std::string> texts(const PastePlan& plan) {
  std::vector<std::string> out;
  for (const auto& message : plan.messages) {
    const auto& json = message.json();
    out.push_back(json["type"] == "key" ? "<" + json["key"].get<std::string>() + ">" : json["text"].get<std::string>());
  }
  return out;
}

TEST(Paste, WithoutPasteTextALineGoesInPiecesOf500) {
  auto plan = planPaste(std::string(1200, 'a'), false);
  auto pieces = texts(plan);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 500u);
  EXPECT_EQ(pieces[1].size(), 500u);
  EXPECT_EQ(pieces[2].size(), 200u);
  for (const auto& m : plan.messages) EXPECT_FALSE(m.json().contains("paste"));
}

TEST(Paste, LinesAreTypedWithEnterBetweenThem) {
  // CRLF, a lone LF and a lone CR each make one Enter, and the empty line adds an Enter but no
  // empty text message.
  EXPECT_EQ(texts(planPaste("one\r\ntwo\r\n\nthree\rfour", false)),
            (std::vector<std::string>{"one", "<enter>", "two", "<enter>", "<enter>", "three", "<enter>", "four"}));
}

TEST(Paste, PiecesNeverSplitACharacter) {
  // 499 letters then emoji: counted in UTF-16 units, an emoji (a surrogate pair) no longer fits beside them, and
  // each piece is whole UTF-8 of at most 500 units.
  std::string line = std::string(499, 'x');
  for (int i = 0; i < 600; ++i) line += "\xF0\x9F\x98\x80";  // U+1F600
  auto pieces = texts(planPaste(line, false));
  // The 600 emoji are 1200 units, so the pieces hold 499, 500, 500 and 200 units.
  ASSERT_EQ(pieces.size(), 4u);
  std::string joined;
  for (const auto& piece : pieces) {
    EXPECT_TRUE(g_utf8_validate(piece.c_str(), static_cast<gssize>(piece.size()), nullptr));
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(piece.c_str(), -1, nullptr, &units, nullptr);
    g_free(utf16);
    EXPECT_LE(units, 500);
    joined += piece;
  }
  EXPECT_EQ(joined, line);
  EXPECT_EQ(pieces[0], std::string(499, 'x'));
  EXPECT_EQ(g_utf8_strlen(pieces[1].c_str(), -1), 250);
}

TEST(Paste, TheCapCountsUtf16UnitsWithoutCuttingAPair) {
  std::string text;
  for (int i = 0; i < 10001; ++i) text += "\xF0\x9F\x98\x80";  // 20002 units
  auto plan = planPaste(text, true);
  EXPECT_TRUE(plan.cut);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].json()["text"].get<std::string>().size(), 10000u * 4);
}

TEST(Paste, AGatewayWithPasteTextGetsOneMessageWhenItFits) {
  auto plan = planPaste("a\r\nb", true);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].toString(), R"({"type":"text","text":"a\nb","paste":true})");

  // 15000 characters that JSON writes as six-byte escapes: more than 60000 bytes.
  std::string wide;
  for (int i = 0; i < 15000; ++i) wide += "\x01";
  auto typed = planPaste(wide, true);
  EXPECT_GT(typed.messages.size(), 1u) << "too big as one message: typed instead";
  // The byte size only changes how the text is sent; 15000 units are below the cap of 20000, so
  // nothing is lost.
  EXPECT_FALSE(typed.cut);
}

TEST(Paste, CutsToTheFirst20000Characters) {
  auto plan = planPaste(std::string(20001, 'z'), true);
  EXPECT_TRUE(plan.cut);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_EQ(plan.messages[0].json()["text"].get<std::string>().size(), 20000u);
  EXPECT_FALSE(planPaste(std::string(20000, 'z'), true).cut);
  EXPECT_TRUE(planPaste("", true).messages.empty());
}

}  // namespace
}  // namespace zelvo::api
