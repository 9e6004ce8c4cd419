// The viewer's proxy switch over the service double: a proxy switched off on this computer whose password was not
// kept opens the phone's proxy page filled from what was remembered.

#include <gtest/gtest.h>

#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/gtk_test.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/proxies/device_proxy_screen.h"
#include "ui/screens/viewer/viewer_panel.h"
#include "ui/screens/viewer/viewer_screen.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;

// Registers the application's pages afresh for the test. The page table is static and outlives a
// fixture, so it is emptied before definePages fills it and emptied again at the end.
class ViewerProxyPageInWindow : public test::ViewerWindowFixture {
 protected:
  ViewerProxyPageInWindow() {
    Pages::clear();
    definePages();
  }
  ~ViewerProxyPageInWindow() override {
    // The viewer is closed while the page definitions still stand; the table is emptied after
    // that.
    closeViewer();
    Pages::clear();
  }
};

TEST_F(ViewerProxyPageInWindow, TheSwitchOpensTheProxyPageFromTheRememberedProxy) {
  signInDemo();
  resize(1240, 900);
  const models::RememberedProxy remembered{std::nullopt, "http", "old.example.com", 8080, "bo", true,
                                           {"203.0.113.9", "198.51.100.0/24"}};
  // Remembered before the viewer opens and run to its end, so the proxy page has something to fill
  // its fields from.
  test::runTask(state->proxies().rememberProxy("ph_work", remembered));
  ViewerScreen& viewer = openViewer();
  // The panel pointer can still be null while the viewer builds itself, so it is tested before it
  // is asked whether it is mapped.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.panel() && viewer.panel()->get_mapped(); }, 10s));
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return viewer.proxySwitch() && viewer.proxySwitch()->look().loaded; }, 10s));
  test::settle(window);
  Gtk::Widget* proxy = test::findAccessible(*viewer.panel(), "Proxy: Off");
  ASSERT_NE(proxy, nullptr);
  // What the panel's proxy button runs.
  viewer._toggleProxy();
  ASSERT_TRUE(test::runLoopUntil([&] { return navigator.depth() == 3; }, 10s))
      << "depth " << navigator.depth() << ", switching " << viewer.proxySwitch()->look().switching;

  DeviceProxyScreen* page = nullptr;
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        // Looked up afresh on each pass and set to null when the current page is another one, so
        // after the wait it points to the page found last, with its loading over.
        page = navigator.current() ? test::findWidget<DeviceProxyScreen>(navigator.current()->widget()) : nullptr;
        return page && !page->loading();
      },
      10s));
  test::settle(window);
  EXPECT_EQ(page->scheme(), "http");
  EXPECT_EQ(page->hostText().text(), "old.example.com");
  EXPECT_EQ(page->portText().text(), "8080");
  EXPECT_EQ(page->usernameText().text(), "bo");
  // The two remembered bypass entries come back as one line of text, joined by a comma and a
  // space.
  EXPECT_EQ(page->bypassText().text(), "203.0.113.9, 198.51.100.0/24");
  EXPECT_TRUE(page->passwordNeeded());
  // No proxy is set on the page, so the values above come from the remembered one, and the
  // password still has to be typed.
  EXPECT_FALSE(page->proxy().has_value());
  screenshot("viewer_proxy_page_remembered");
}

}  // namespace
}  // namespace zelvo::ui
