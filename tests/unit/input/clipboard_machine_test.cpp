// The phone's clipboard brought to this computer: baseline, copies, reads on leaving, refusals, the wait, echoes, and
// only answers to reads made here ever written.

#include "core/input/clipboard_machine.h"

#include <gtest/gtest.h>

#include "support/run_task.h"

namespace zelvo::input {
namespace {

using namespace std::chrono_literals;

// Drives the machine through a fake host that records keys, writes and toasts. The first picture
// makes the machine ask for the clipboard, and the constructor answers it, so each test starts
// with one request made and the baseline known.
class ClipboardMachineTest : public ::testing::Test {
 protected:
  ClipboardMachineTest() {
    machine.firstPicture();
    answer("baseline text");
  }
  ClipboardHost host() {
    ClipboardHost h;
    h.requestClipboard = [this] {
      ++requests;
      return true;
    };
    h.sendKey = [this](const std::string& key) { keys.push_back(key); };
    // Calling done with a text reports a failure and nullopt a success. It runs at once, so tests
    // need not wait for a write, and a failed write is not recorded.
    h.writeHost = [this](const std::string& text, std::function<void(std::optional<std::string>)> done) {
      if (writeFails) {
        done("no display");
        return;
      }
      written.push_back(text);
      done(std::nullopt);
    };
    h.toast = [this](const std::string& text) { toasts.push_back(text); };
    h.shown = [] { return true; };
    h.appInFront = [] { return true; };
    return h;
  }
  void answer(const std::string& text) { machine.onDeviceClipboard(text); }
  void copy(bool cut = false) {
    machine.copyFromDevice(cut);
    // The clipboard request follows the key only after a delay, so the clock must move before a
    // test can answer the copy.
    time.clock.advance(350ms);
  }

  test::VirtualTime time;
  int requests = 0;
  bool writeFails = false;
  std::vector<std::string> keys, written, toasts;
  // Declared last because host() captures this object and the machine uses the clock, so both must
  // be ready before it is built.
  ClipboardMachine machine{host(), time.clock};
};

TEST_F(ClipboardMachineTest, TheBaselineIsLearnedNeverWrittenAndACopyBringsNewText) {
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(machine.lastDeviceClip(), "baseline text");

  copy();
  EXPECT_EQ(keys, std::vector<std::string>{"278"});
  EXPECT_EQ(requests, 2);
  answer("copied on the phone");
  EXPECT_EQ(written, std::vector<std::string>{"copied on the phone"});
  EXPECT_EQ(toasts, std::vector<std::string>{"Copied from the phone"});

  copy(true);
  EXPECT_EQ(keys.back(), "277");
  answer("copied on the phone");
  EXPECT_EQ(written.size(), 1u) << "a copy that found nothing new";
  EXPECT_EQ(toasts.back(), "Select some text on the phone first");
}

TEST_F(ClipboardMachineTest, AnUnaskedReportOrALateAnswerOnlyUpdatesTheRememberedClipboard) {
  answer("another viewer's text");
  EXPECT_TRUE(written.empty()) << "nobody here asked";
  EXPECT_EQ(machine.lastDeviceClip(), "another viewer's text");

  machine.readOnLeaving();
  // Lets the wait for this read run out, so the next answer counts as unasked: it is remembered
  // but not written.
  time.clock.advance(4s);
  answer("late text");
  EXPECT_TRUE(written.empty()) << "past the 4 s wait";
  EXPECT_EQ(machine.lastDeviceClip(), "late text");

  copy();
  time.clock.advance(4s);
  answer("late copy");
  EXPECT_TRUE(written.empty());
}

TEST_F(ClipboardMachineTest, ReadsOnLeavingFilterEchoesAndComeAtMostEveryTwoSeconds) {
  machine.pasted({"pasted line", "pasted line\nsecond"});
  machine.typed("héllo");
  machine.typed("plain");  // only texts with characters above 126 are remembered
  // The first two are echoes of text sent from here. "plain" was typed too but not remembered, so
  // it is written once; the second time it equals the last known clipboard.
  const struct {
    const char* phone;
    bool written;
  } cases[] = {{"pasted line", false}, {"héllo", false}, {"plain", true}, {"plain", false}, {"fresh", true}};
  int reads = requests;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phone);
    const std::size_t before = written.size();
    machine.readOnLeaving();
    EXPECT_EQ(requests, ++reads);
    answer(c.phone);
    EXPECT_EQ(written.size(), before + (c.written ? 1 : 0));
    time.clock.advance(2s);
  }
  // The loop ended by advancing 2 s, so this read goes out, while the one a second later is held
  // back.
  machine.readOnLeaving();
  time.clock.advance(1s);
  answer("x");
  machine.readOnLeaving();
  EXPECT_EQ(requests, reads + 1) << "one read on leaving per 2 s";
}

TEST_F(ClipboardMachineTest, ARefusalIsRetriedOnceAfterASecondThenTheCopyGivesUp) {
  copy();
  const int asked = requests;
  machine.onDeviceClipboardFailed("locked");
  EXPECT_EQ(requests, asked);
  time.clock.advance(1s);
  EXPECT_EQ(requests, asked + 1) << "asked again";
  machine.onDeviceClipboardFailed("locked");
  EXPECT_EQ(machine.reading(), std::nullopt);
  EXPECT_EQ(toasts.back(), "Could not read the phone's clipboard. Try again.");
  time.clock.advance(2s);
  EXPECT_EQ(requests, asked + 1);
}

TEST_F(ClipboardMachineTest, AFailedWriteIsTriedAgainWithTheSameText) {
  writeFails = true;
  copy();
  answer("to copy");
  EXPECT_EQ(toasts.back(), "Could not copy to the clipboard");
  // The remembered clipboard must stay as it was after a failed write; otherwise the next copy of
  // the same text would look like nothing new.
  EXPECT_EQ(machine.lastDeviceClip(), "baseline text");
  writeFails = false;
  copy();
  answer("to copy");
  EXPECT_EQ(written, std::vector<std::string>{"to copy"});
}

TEST_F(ClipboardMachineTest, ANewAttemptForbidsReadingUntilItsFirstPicture) {
  machine.newAttempt();
  const int asked = requests;
  machine.readOnLeaving();
  copy();
  EXPECT_EQ(requests, asked);
  machine.firstPicture();
  // The first picture asks by itself, and its answer is the new baseline, so text already on the
  // phone does not overwrite this computer's clipboard.
  EXPECT_EQ(requests, asked + 1);
  answer("whatever the phone holds");
  EXPECT_TRUE(written.empty()) << "the baseline again";
}

}  // namespace
}  // namespace zelvo::input
