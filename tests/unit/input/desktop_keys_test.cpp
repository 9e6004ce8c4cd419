/*
 * Checks which way a key press goes in the desktop viewer: to the phone as a message, to the
 * viewer as an intent, or nowhere. DesktopKeys::actionFor makes that choice from a key event and
 * the set of pressed keys, and a table compares its results in short text form. The answerKey test
 * then covers the state around the choice, with hooks that can withhold a key or report that an
 * intent has no action. The last test steps PhoneRotation through its quarter turns, with and
 * without the message that names a target turn.
 */
#include "core/desktop/desktop_keys.h"

#include <gtest/gtest.h>

#include "core/input/key_answer.h"
#include "core/input/phone_rotation.h"

namespace zelvo {
namespace {

using input::KeyEvent;
using input::KeyPhase;
using input::LogicalKey;
using input::PressedKeys;
using K = LogicalKey;

// A route written short: "-" ignored, "app:<intent index>", or the message's JSON.
std::string routeText(const KeyAction& action) {
  // The kind decides which optional part is read: forApp needs the intent set and toDevice needs
  // the input set, as both are dereferenced unchecked. The "?" after the switch matches no route
  // in the table, so an unexpected kind fails its row.
  switch (action.kind) {
    case KeyAction::Kind::ignored:
      return "-";
    case KeyAction::Kind::forApp:
      return "app:" + std::to_string(static_cast<int>(*action.intent));
    case KeyAction::Kind::toDevice:
      return action.input->toString();
  }
  return "?";
}

std::string appIntent(AppKeyIntent intent) { return "app:" + std::to_string(static_cast<int>(intent)); }
// Messages are compared as text, so field order and spacing must match toString() exactly. The
// name is pasted in without escaping, which suits the plain names and numbers used here.
std::string keyJson(const char* name) { return std::string(R"({"type":"key","key":")") + name + R"("})"; }
// The modifiers follow the key in the expected text; a different order would fail although the
// JSON meant the same.
std::string ctrlKeyJson(const char* name) {
  return std::string(R"({"type":"key","key":")") + name + R"(","modifiers":["ctrl"]})";
}

TEST(DesktopKeys, RoutesEveryKeyOfItsTables) {
  struct Case {
    LogicalKey key;
    PressedKeys held;  // besides the key itself
    std::string character;
    std::string route;
    // Last and defaulted, so that just the rows about repeats and releases need to name a phase.
    KeyPhase phase = KeyPhase::down;
  };
  const PressedKeys none;
  const PressedKeys ctrl{K::controlLeft};
  // The same key can appear with several routes, because the held keys choose between them:
  // arrowUp is volume_up with Ctrl or Meta but code 19 without, and keyA is code 29 with "ctrl" or
  // the typed text "A". Left, right and sideless forms of a modifier are mixed on purpose, as each
  // must count. Rotating needs Shift too, so Ctrl+R alone is "-".
  const Case cases[] = {
      // The viewer's own keys, with or without modifiers.
      {K::escape, none, "\x1b", appIntent(AppKeyIntent::dismiss)},
      {K::escape, ctrl, "", appIntent(AppKeyIntent::dismiss)},
      {K::f11, none, "", appIntent(AppKeyIntent::toggleFullscreen)},
      {K::f1, none, "", appIntent(AppKeyIntent::showShortcuts)},
      // Buttons with Ctrl or Meta, sent without modifiers.
      {K::keyB, ctrl, "b", keyJson("back")},
      {K::keyH, {K::metaRight}, "h", keyJson("home")},
      {K::tab, {K::controlRight}, "\t", keyJson("187")},
      {K::arrowUp, {K::control}, "", keyJson("volume_up")},
      {K::arrowDown, {K::meta}, "", keyJson("volume_down")},
      // Word keys with Ctrl or Meta, sent with "ctrl".
      {K::backspace, ctrl, "\b", ctrlKeyJson("backspace")},
      {K::del, ctrl, "", ctrlKeyJson("112")},
      {K::arrowLeft, {K::metaLeft}, "", ctrlKeyJson("21")},
      {K::arrowRight, ctrl, "", ctrlKeyJson("22")},
      {K::keyA, ctrl, "a", ctrlKeyJson("29")},
      // The viewer's commands.
      {K::keyS, ctrl, "s", appIntent(AppKeyIntent::screenshot)},
      {K::keyR, {K::controlLeft, K::shiftLeft}, "R", appIntent(AppKeyIntent::rotate)},
      {K::keyR, {K::metaLeft, K::shift}, "R", appIntent(AppKeyIntent::rotate)},
      {K::keyR, ctrl, "r", "-"},
      {K::keyM, ctrl, "m", appIntent(AppKeyIntent::toggleSound)},
      {K::slash, ctrl, "/", appIntent(AppKeyIntent::showShortcuts)},
      {K::keyV, ctrl, "v", appIntent(AppKeyIntent::pasteText)},
      {K::keyC, ctrl, "c", appIntent(AppKeyIntent::copyFromDevice)},
      {K::keyX, ctrl, "x", appIntent(AppKeyIntent::cutFromDevice)},
      {K::keyK, ctrl, "k", appIntent(AppKeyIntent::toggleControls)},
      {K::other, ctrl, "q", "-"},
      {K::enter, ctrl, "\r", "-"},
      // Named keys without Ctrl or Meta.
      {K::enter, none, "\r", keyJson("enter")},
      {K::numpadEnter, none, "\r", keyJson("enter")},
      {K::backspace, none, "\b", keyJson("backspace")},
      {K::del, none, "\x7f", keyJson("delete")},
      {K::tab, none, "\t", keyJson("tab")},
      {K::tab, {K::shiftLeft}, "\t", keyJson("tab")},
      {K::contextMenu, none, "", keyJson("menu")},
      {K::audioVolumeUp, none, "", keyJson("volume_up")},
      {K::audioVolumeDown, none, "", keyJson("volume_down")},
      {K::browserBack, none, "", keyJson("back")},
      {K::browserHome, none, "", keyJson("home")},
      // Android key codes.
      {K::arrowUp, none, "", keyJson("19")},
      {K::arrowDown, none, "", keyJson("20")},
      {K::arrowLeft, {K::altLeft}, "", keyJson("21")},  // Alt is not looked at
      {K::arrowRight, none, "", keyJson("22")},
      {K::pageUp, none, "", keyJson("92")},
      {K::pageDown, none, "", keyJson("93")},
      {K::home, none, "", keyJson("122")},
      {K::end, none, "", keyJson("123")},
      // Typed characters, layout and Shift already applied; control characters are not typed.
      {K::keyA, {K::shiftLeft}, "A", R"({"type":"text","text":"A"})"},
      {K::other, none, " ", R"({"type":"text","text":" "})"},
      {K::other, {K::altRight}, "é", R"({"type":"text","text":"é"})"},
      {K::other, none, "\xF0\x9F\x98\x80", R"({"type":"text","text":"😀"})"},
      {K::other, none, "\x1f", "-"},
      {K::other, none, "\x7f", "-"},
      {K::other, none, "", "-"},
      {K::other, none, "\xff", "-"},  // not UTF-8
      // Repeats route like presses; releases never.
      {K::keyB, none, "b", R"({"type":"text","text":"b"})", KeyPhase::repeat},
      {K::enter, none, "\r", "-", KeyPhase::up},
      {K::escape, none, "", "-", KeyPhase::up},
  };
  for (const auto& c : cases) {
    PressedKeys pressed = c.held;
    // The pressed set handed to actionFor includes the key itself, also in the rows for releases.
    // Those rows therefore show that the phase alone is enough to stop a route.
    pressed.insert(c.key);
    // Rows have no names, so the expected route and the key's number identify a failing one.
    SCOPED_TRACE(c.route + " for key " + std::to_string(static_cast<int>(c.key)));
    EXPECT_EQ(routeText(DesktopKeys::actionFor(KeyEvent{c.phase, c.key, c.character}, pressed)), c.route);
  }
}

// The result of answerKey says whether the key was consumed; false leaves it to the rest of the
// app. One set of hooks serves the whole test, and the flags change between calls.
TEST(DesktopKeys, AnsweringAKeyHonoursTheSidePanelTheTourAndMissingActions) {
  std::vector<std::string> sent;
  std::vector<AppKeyIntent> ran;
  bool sideFocused = false;
  bool touring = false;
  bool hasAction = true;
  const input::InputSend send = [&](const api::StreamInput& message) { sent.push_back(message.toString()); };
  // The hooks capture the flags by reference, so each call sees their current values. The third
  // hook records the intent before it answers, so an intent without an action still shows up in
  // ran.
  const input::KeyAnswerHooks hooks{[&] { return sideFocused; }, [&] { return touring; },
                                    [&](AppKeyIntent intent) {
                                      ran.push_back(intent);
                                      return hasAction;
                                    }};
  const KeyEvent enter{KeyPhase::down, K::enter, "\r"};
  const KeyEvent f11{KeyPhase::down, K::f11, ""};
  // Ctrl+R without Shift has no route, so it must come back unconsumed even with no panel or tour
  // in the way.
  const KeyEvent ctrlR{KeyPhase::down, K::keyR, "r"};

  EXPECT_TRUE(input::answerKey(enter, {K::enter}, send, hooks));
  EXPECT_TRUE(input::answerKey(f11, {K::f11}, send, hooks));
  EXPECT_FALSE(input::answerKey(ctrlR, {K::controlLeft, K::keyR}, send, hooks)) << "goes on to the app";
  touring = true;
  EXPECT_FALSE(input::answerKey(enter, {K::enter}, send, hooks)) << "the tour holds keys for the phone";
  EXPECT_TRUE(input::answerKey(f11, {K::f11}, send, hooks)) << "but the viewer's keys act";
  touring = false;
  // A focused side panel outranks everything: F11, which still acted during the tour, is now
  // refused as well.
  sideFocused = true;
  EXPECT_FALSE(input::answerKey(enter, {K::enter}, send, hooks));
  EXPECT_FALSE(input::answerKey(f11, {K::f11}, send, hooks));
  sideFocused = false;
  hasAction = false;
  EXPECT_FALSE(input::answerKey(f11, {K::f11}, send, hooks)) << "no such action yet: the app gets the key";

  // A single enter shows that the presses refused during the tour and under the side panel sent
  // nothing either.
  EXPECT_EQ(sent, std::vector<std::string>{keyJson("enter")});
  // Three runs come from the plain F11, the one during the tour and the one whose hook returned
  // false. The F11 under the side panel is absent, so its hook was not even asked.
  EXPECT_EQ(ran, (std::vector<AppKeyIntent>{AppKeyIntent::toggleFullscreen, AppKeyIntent::toggleFullscreen,
                                            AppKeyIntent::toggleFullscreen}));
}

// Both modes must keep the same count of turns; they differ in whether the message carries the
// target.
TEST(PhoneRotation, StepsAQuarterTurnFromThePhonesReportedTurn) {
  for (const bool canSet : {true, false}) {
    SCOPED_TRACE(canSet ? "set_rotation" : "plain steps");
    input::PhoneRotation rotation;
    std::vector<std::string> sent;
    for (int step = 0; step < 4; ++step) sent.push_back(rotation.step(canSet).toString());
    if (canSet) {
      EXPECT_EQ(sent,
                (std::vector<std::string>{R"({"type":"rotate","rotation":1})", R"({"type":"rotate","rotation":2})",
                                          R"({"type":"rotate","rotation":3})", R"({"type":"rotate","rotation":0})"}));
    } else {
      EXPECT_EQ(sent, std::vector<std::string>(4, R"({"type":"rotate"})"));
    }
    // Four steps from 0 give 1, 2, 3 and then 0 again. The count wraps in both modes, so it also
    // advances when the messages name no rotation.
    EXPECT_EQ(rotation.quarterTurns(), 0);
    EXPECT_TRUE(rotation.turning());

    rotation.told(2);  // the phone turned itself meanwhile
    // The told turn replaces the count of 0, so the next step goes from 2 to 3 rather than from 0
    // to 1.
    EXPECT_EQ(rotation.step(canSet).toString(), canSet ? R"({"type":"rotate","rotation":3})" : R"({"type":"rotate"})");
    EXPECT_EQ(rotation.quarterTurns(), 3);
    // Taking a step uses up the told turn, so nothing is left here although told(2) came just
    // before.
    EXPECT_EQ(rotation.turnTold(), std::nullopt);
  }
}

}  // namespace
}  // namespace zelvo
