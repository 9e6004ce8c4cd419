// The phone's keyboard as a viewer keeps it: keyboard sync and its refusal, the inset rules, the viewers wait,
// taking the band back at close, putting the keyboard away and the plain-text toast once.

#include "core/viewer/phone_keyboard.h"

#include <gtest/gtest.h>

#include "support/run_task.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

// Each test drives one PhoneKeyboard through a host whose callbacks read the fixture's flags and
// append to its vectors. A test sets the flags, calls the keyboard and compares what was recorded;
// waits are passed by advancing the virtual clock.
class PhoneKeyboardTest : public ::testing::Test {
 protected:
  PhoneKeyboardHost host() {
    PhoneKeyboardHost h;
    // The getters capture this and read the members at the time of the call, so a test can flip a
    // flag after the keyboard has been built.
    h.linked = [this] { return linked; };
    h.viewerCount = [this] { return viewers; };
    h.askSync = [this] { asked.push_back("keyboard_sync"); };
    h.setInset = [this](double fraction) { insets.push_back(fraction); };
    h.dismissIme = [this] { asked.push_back("ime_dismiss"); };
    h.shown = [] { return true; };
    h.negotiated = [this] { return negotiatedNow; };
    h.sendText = [this](const std::string& text) { sent.push_back(text); };
    // Keys share the vector with typed text, which keeps their order; the prefix tells them apart.
    h.sendKey = [this](const std::string& key) { sent.push_back("key:" + key); };
    h.sendWholePaste = [](const std::string&) { return false; };
    h.toast = [this](const std::string& text) { toasts.push_back(text); };
    h.changed = [this] { ++changes; };
    return h;
  }
  // Negotiated with the count of viewers told.
  void ready(int count = 1) {
    // The host's viewerCount reads the same member, so the count passed and the count asked for
    // agree.
    viewers = count;
    keyboard.negotiated(viewers);
  }

  test::VirtualTime time;
  bool linked = true;
  bool negotiatedNow = true;
  std::optional<int> viewers;
  std::vector<std::string> asked, sent, toasts;
  std::vector<double> insets;
  int changes = 0;
  // Declared last because host() captures this and the keyboard holds callbacks into the members
  // above: they are built before it and destroyed after it.
  PhoneKeyboard keyboard{host(), time.clock};
};

// One keyboard serves all the cases, so ready() has to start the inset record over. The vector is
// cleared before ready(), so an inset sent by negotiated() itself would fail the case too.
TEST_F(PhoneKeyboardTest, InsetRulesAsATable) {
  struct Step {
    double fraction;
    bool animating;
  };
  struct Case {
    const char* name;
    int viewerCount;
    std::vector<Step> steps;
    std::vector<double> sent;
  };
  const std::vector<Case> cases = {
      {"at rest: 0, then a change under 0.01 is not sent, 0.5 is", 1, {{0, false}, {0.004, false}, {0.5, false}},
       {0, 0.5}},
      {"clamped to 0..1, rounded when asked", 1, {{1.7, false}, {-0.2, false}}, {1.0, 0}},
      {"a shared phone's first 0 is only recorded", 2, {{0, false}, {0.3, false}}, {0.3}},
      {"while the host keyboard moves, only 0 goes", 1, {{0.4, true}, {0, true}, {0.4, false}}, {0, 0.4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    insets.clear();
    ready(c.viewerCount);
    for (const Step& step : c.steps) keyboard.syncInset(step.fraction, step.animating);
    EXPECT_EQ(insets, c.sent);
  }
}

TEST_F(PhoneKeyboardTest, NothingGoesBeforeTheStreamIsNegotiatedOrTheViewersAreKnown) {
  negotiatedNow = false;
  ready();
  EXPECT_FALSE(keyboard.syncInset(0.5));
  negotiatedNow = true;
  // The count passed in is what matters here: the host would still answer 1, yet the inset is
  // refused.
  keyboard.negotiated(std::nullopt);
  EXPECT_FALSE(keyboard.syncInset(0.5));
  linked = false;
  EXPECT_FALSE(keyboard.syncInset(0.5));
  EXPECT_TRUE(insets.empty());
}

// The wait is 1500 ms: nothing at 1499, a 0 one millisecond later. A count told after that must
// not send a second 0.
TEST_F(PhoneKeyboardTest, TheViewersCountOrItsWaitSendsTheFirstInsetOnce) {
  keyboard.negotiated(std::nullopt);
  time.clock.advance(1499ms);
  EXPECT_TRUE(insets.empty());
  time.clock.advance(1ms);
  EXPECT_EQ(insets, std::vector<double>{0});
  keyboard.viewersTold();
  EXPECT_EQ(insets, std::vector<double>{0});

  // Told before the wait ends: sent then, and the wait sends nothing more.
  insets.clear();
  keyboard.negotiated(std::nullopt);
  // viewersTold() carries no count, so the host's answer has to be in place before the call.
  viewers = 1;
  keyboard.viewersTold();
  // Two seconds run past the 1500 ms wait, so a timer left armed would show up as a second 0.
  time.clock.advance(2s);
  EXPECT_EQ(insets, std::vector<double>{0});
}

TEST_F(PhoneKeyboardTest, AtCloseABandSetOnAnUnsharedPhoneIsTakenBack) {
  ready();
  keyboard.syncInset(0.4);
  keyboard.closing();
  EXPECT_EQ(insets, (std::vector<double>{0.4, 0}));

  // With three viewers the 0.4 stays the last inset sent; closing adds no 0.
  insets.clear();
  ready(3);
  keyboard.syncInset(0.4);
  keyboard.closing();
  EXPECT_EQ(insets, std::vector<double>{0.4});
}

TEST_F(PhoneKeyboardTest, SyncIsAskedUntilTheGatewaySaysItDoesNotKnowIt) {
  keyboard.askSync();
  keyboard.imeChanged(api::ImeState{.shown = true, .kind = "email"});
  // A refusal names the request it is about. Another request's name leaves the keyboard state
  // alone, while keyboard_sync clears it and ends the asking, so the second askSync() below
  // records nothing.
  keyboard.unsupported("clipboard_get");
  EXPECT_TRUE(keyboard.ime().has_value());
  keyboard.unsupported("keyboard_sync");
  EXPECT_FALSE(keyboard.ime().has_value());
  EXPECT_FALSE(keyboard.syncWanted());
  keyboard.askSync();
  EXPECT_EQ(asked, std::vector<std::string>{"keyboard_sync"});
}

TEST_F(PhoneKeyboardTest, PlainOnlyDropsShowOneToastUntilSyncIsAnswered) {
  // Imitates one edit of the hidden field: text goes in at the caret of a fresh value, the caret
  // moves behind it, and the bridge is reset so that the next call can start from fresh() again.
  auto typed = [this](const std::string& text) {
    input::FieldValue value = input::TypingBridge::fresh();
    // Positions count code points, not UTF-8 bytes: "é" is one, which puts the caret at 33.
    const std::u32string added = input::toCodePoints(text);
    value.text.insert(32, added);
    value.base = value.extent = 32 + static_cast<int>(added.size());
    keyboard.edit(value);
    keyboard.typing().reset();
  };
  typed("é");
  // The "a" goes and the "!" is dropped, but the "é" before it has already used up the one toast.
  typed("a!");
  EXPECT_EQ(sent, std::vector<std::string>{"a"});
  EXPECT_EQ(toasts, std::vector<std::string>{std::string(PhoneKeyboard::kDroppedToast)});

  keyboard.syncAnswered(true);
  EXPECT_TRUE(keyboard.synced());
  typed("é");
  EXPECT_EQ(sent, (std::vector<std::string>{"a", "é"}));
  EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(PhoneKeyboardTest, AnEditNearTheFieldsEndsResetsTheBridgeWithoutSending) {
  input::FieldValue value = input::TypingBridge::fresh();
  // Only the caret moves, from 32 to 7, which makes 32 - 7 = 25 arrow keys. The reset that follows
  // adds nothing to them.
  value.base = value.extent = 7;
  EXPECT_TRUE(keyboard.edit(value));
  EXPECT_EQ(sent.size(), 25u);  // the arrows of the move itself
  EXPECT_EQ(keyboard.typing().before(), input::TypingBridge::padding());
}

TEST_F(PhoneKeyboardTest, PuttingAwayDismissesThePhonesKeyboardAndTheViewInsetTellsMovement) {
  keyboard.putAway();
  EXPECT_TRUE(keyboard.putAwayAsked());
  EXPECT_EQ(asked, std::vector<std::string>{"ime_dismiss"});
  // The answer depends on the calls before it: a first 0.4 counts as standing still, the jump to
  // 120 as movement, and 120 again as rest.
  EXPECT_FALSE(keyboard.keyboardAnimating(0.4));
  EXPECT_TRUE(keyboard.keyboardAnimating(120));
  EXPECT_FALSE(keyboard.keyboardAnimating(120));
}

}  // namespace
}  // namespace zelvo::viewer
