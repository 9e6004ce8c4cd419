// Text between this computer and the phone through a real window: the CLIPBOARD selection both ways against the
// service double's phone, and typing through the hidden device keyboard field.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <algorithm>

#include "core/util/debug_log.h"
#include "support/phone_on_loopback.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "ui/screens/viewer/viewer_screen.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;

class ViewerTextInWindow : public test::ViewerWindowFixture {
 protected:
  ViewerTextInWindow() {
    phone.gateway.script().clipboardText = "already on the phone";
    phone.gateway.script().onInput = [this](const std::string&, const std::string& message) {
      auto input = nlohmann::json::parse(message, nullptr, false);
      if (input.is_object() && input.value("type", "") != "touch_move") phoneGot.push_back(input);
    };
  }
  void chord(guint key) {
    test::keyDown(window, GDK_KEY_Control_L);
    test::pressKey(window, key);
    test::keyUp(window, GDK_KEY_Control_L);
  }
  static std::string hostClipboard() { return Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(); }
  bool phoneGotText(const std::string& text, bool paste = false) const {
    return std::any_of(phoneGot.begin(), phoneGot.end(), [&](const nlohmann::json& input) {
      return input.value("type", "") == "text" && input.value("text", "") == text &&
             input.value("paste", false) == paste;
    });
  }
  std::vector<std::string> keysGot() const {
    std::vector<std::string> keys;
    for (const auto& input : phoneGot) {
      if (input.value("type", "") == "key") keys.push_back(input.value("key", ""));
    }
    return keys;
  }
  int gatewayGot(const std::string& type) {
    const auto& received = phone.gateway.lastPeer()->received();
    return static_cast<int>(std::count_if(received.begin(), received.end(), [&](const nlohmann::json& message) {
      return message.value("type", "") == type;
    }));
  }

  std::vector<nlohmann::json> phoneGot;
};

TEST_F(ViewerTextInWindow, TheClipboardGoesBothWaysAndOnlyAnswersToThisViewersReadsAreWritten) {
  signInDemo();
  resize(1000, 800);
  ViewerScreen& viewer = openViewer();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= 2; }, 30s));
  input::ClipboardMachine& clipboard = *viewer.session()->clipboard();
  // The baseline only learns what the phone held.
  ASSERT_TRUE(test::runLoopUntil([&] { return clipboard.lastDeviceClip() == "already on the phone"; }, 10s));
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("from this computer\r\nsecond line");

  // Ctrl+V: this computer's text goes whole with line feeds.
  chord(GDK_KEY_v);
  ASSERT_TRUE(test::runLoopUntil([&] { return phoneGotText("from this computer\nsecond line", true); }, 10s));

  // Ctrl+C: the copy key, then the read 350 ms later brings the phone's new text here.
  phone.gateway.lastPeer()->setClipboard("copied on the phone");
  chord(GDK_KEY_c);
  ASSERT_TRUE(test::runLoopUntil([&] { return !keysGot().empty(); }, 10s));
  EXPECT_EQ(keysGot(), std::vector<std::string>{"278"});
  time.clock.advance(350ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return hostClipboard() == "copied on the phone"; }, 10s));
  screenshot("viewer_copied_from_phone");

  // What the phone reports unasked (another viewer copied there) is remembered, never written here.
  phone.gateway.lastPeer()->setClipboard("another viewer's secret", true);
  ASSERT_TRUE(test::runLoopUntil([&] { return clipboard.lastDeviceClip() == "another viewer's secret"; }, 10s));
  test::runLoopFor(200ms);
  EXPECT_EQ(hostClipboard(), "copied on the phone");

  // The phone echoing back what was pasted is not brought over on leaving.
  phone.gateway.lastPeer()->setClipboard("second line");
  time.clock.advance(3s);
  viewer.session()->clipboard()->readOnLeaving();
  ASSERT_TRUE(test::runLoopUntil([&] { return clipboard.lastDeviceClip() == "second line"; }, 10s));
  test::runLoopFor(200ms);
  EXPECT_EQ(hostClipboard(), "copied on the phone");
}

TEST_F(ViewerTextInWindow, TheDeviceKeyboardFieldTypesWhileItHoldsTheFocusAndEscapePutsItAway) {
  signInDemo();
  resize(1000, 800);
  ViewerScreen& viewer = openViewer();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= 2; }, 30s));
  // Keyboard sync was asked and answered: every character may go from now on.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.session()->keyboard()->synced(); }, 10s));
  EXPECT_EQ(gatewayGot("keyboard_sync"), 1);
  EXPECT_FALSE(viewer.keyboardField().has_focus()) << "nothing gives it the focus by itself";

  viewer.keyboardField().grab_focus();
  test::pressKey(window, GDK_KEY_a);
  test::pressKey(window, GDK_KEY_b);
  test::pressKey(window, GDK_KEY_BackSpace);
  test::pressKey(window, GDK_KEY_Return);
  ASSERT_TRUE(test::runLoopUntil([&] { return keysGot().size() == 2; }, 10s));
  EXPECT_TRUE(phoneGotText("a"));
  EXPECT_TRUE(phoneGotText("b"));
  EXPECT_EQ(keysGot(), (std::vector<std::string>{"backspace", "enter"}));

  // Escape puts both keyboards away and keeps the viewer.
  test::pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return gatewayGot("ime_dismiss") == 1; }, 10s));
  EXPECT_FALSE(viewer.keyboardField().has_focus());
  EXPECT_TRUE(viewer.session()->keyboard()->putAwayAsked());
  EXPECT_EQ(navigator.depth(), 2u);
}

}  // namespace
}  // namespace zelvo::ui
