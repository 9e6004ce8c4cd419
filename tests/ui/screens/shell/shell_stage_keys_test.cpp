// Keys with a phone open on the stage: while its picture holds the focus the keys the viewer maps reach the double's
// phone, the shell's chords among them; a press outside the picture hands the shell its keys back. The shell goes
// first, then the viewer fixture lets the stage's session close.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/shell/shell_tab.h"
#include "shell_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/viewer/viewer_picture.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using shell::ShellTab;

class ShellStageKeysTest : public ShellFixtureOn<ViewerWindowFixture> {
 protected:
  ShellStageKeysTest() {
    phone.gateway.script().onInput = [this](const std::string&, const std::string& message) {
      auto input = nlohmann::json::parse(message, nullptr, false);
      if (input.is_object() && input.value("type", "") == "key") keysGot.push_back(input.value("key", ""));
    };
  }

  // The phone on the stage with its picture drawn, or null.
  ui::DeviceStage* stageShowing(ui::AppShell& shell) {
    ui::DeviceStage* stage = nullptr;
    runLoopUntil(
        [&] {
          ui::Navigator* pane = shell.paneNavigator();
          stage = pane && pane->current() ? findWidget<ui::DeviceStage>(pane->current()->widget()) : nullptr;
          return stage && stage->viewer() && stage->viewer()->picture().framesDrawn() >= 2;
        },
        30s);
    test::settle(window);
    return stage && stage->viewer() ? stage : nullptr;
  }
  void chord(std::initializer_list<guint> held, guint key) {
    for (guint modifier : held) keyDown(window, modifier);
    pressKey(window, key);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) keyUp(window, *it);
    drainLoop();
  }
  bool phoneGot(std::size_t count, const std::string& key) {
    return runLoopUntil(
        [&] { return static_cast<std::size_t>(std::count(keysGot.begin(), keysGot.end(), key)) >= count; }, 10s);
  }

  std::vector<std::string> keysGot;
};

TEST_F(ShellStageKeysTest, ThePicturesFocusKeepsThePhonesChordsAndAPressOutsideGivesTheShellItsKeys) {
  signInDemo();
  ui::AppShell& shell = openShell();
  shell.openPhone("ph_work");
  ui::DeviceStage* stage = stageShowing(shell);
  ASSERT_NE(stage, nullptr);
  ui::ViewerScreen& viewer = *stage->viewer();
  window.present();
  test::settle(window);
  ASSERT_EQ(window.get_focus(), &viewer) << "the picture takes the keys as it opens";

  // Ctrl+Tab and Ctrl+Shift+Tab are the phone's Recents key; Alt+Left its left arrow. The shell stays put.
  chord({GDK_KEY_Control_L}, GDK_KEY_Tab);
  ASSERT_TRUE(phoneGot(1, "187"));
  chord({GDK_KEY_Control_L, GDK_KEY_Shift_L}, GDK_KEY_Tab);
  ASSERT_TRUE(phoneGot(2, "187"));
  chord({GDK_KEY_Alt_L}, GDK_KEY_Left);
  ASSERT_TRUE(phoneGot(1, "21"));
  EXPECT_EQ(shell.selectedTab(), ShellTab::phones);
  EXPECT_EQ(shell.stagedPhone(), "ph_work");
  EXPECT_EQ(shell.paneNavigator()->depth(), 2u);

  // A press on the bar above the picture leaves the focus nowhere; the picture taking it back keeps the chords.
  clickMiddleOf(window, const_cast<Gtk::Label&>(stage->bar()->name()));
  ASSERT_TRUE(runLoopUntil([&] { return window.get_focus() == nullptr; }));
  viewer.grab_focus();  // as the viewer does when the phone opens or is pressed
  ASSERT_TRUE(runLoopUntil([&] { return window.get_focus() == &viewer; }));
  chord({GDK_KEY_Control_L}, GDK_KEY_Tab);
  ASSERT_TRUE(phoneGot(3, "187"));
  EXPECT_EQ(shell.selectedTab(), ShellTab::phones);

  // Outside the picture the shell's chords work again: the next tab, which closes the phone.
  clickMiddleOf(window, const_cast<Gtk::Label&>(stage->bar()->name()));
  ASSERT_TRUE(runLoopUntil([&] { return window.get_focus() == nullptr; }));
  chord({GDK_KEY_Control_L}, GDK_KEY_Tab);
  ASSERT_TRUE(runLoopUntil([&] { return shell.selectedTab() == ShellTab::store; }));
  EXPECT_EQ(std::count(keysGot.begin(), keysGot.end(), "187"), 3);

  // With the focus in the phone list, Ctrl+Tab moves on through the tabs as well.
  chord({GDK_KEY_Control_L}, GDK_KEY_1);
  ASSERT_TRUE(runLoopUntil([&] { return shell.selectedTab() == ShellTab::phones; }));
  auto* list = findWidget<ui::DevicesScreen>(shell.tabPage(ShellTab::phones));
  ASSERT_NE(list, nullptr);
  list->startChoosing();
  list->stopChoosing();
  ASSERT_TRUE(window.get_focus() && window.get_focus()->is_ancestor(*list));
  chord({GDK_KEY_Control_L}, GDK_KEY_Tab);
  EXPECT_TRUE(runLoopUntil([&] { return shell.selectedTab() == ShellTab::store; }));
}

}  // namespace
}  // namespace zelvo::test
