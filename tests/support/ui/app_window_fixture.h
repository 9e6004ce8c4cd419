#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "integration/state/app_state_fixture.h"
#include "support/ui/gtk_test.h"
#include "ui/app/root_layout.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/route.h"

namespace zelvo::test {

// A real window laid out as the app's root (the app's own RootLayout: an overlay host over a root navigator, with
// `AppScope` over an app state of the local service double; virtual time, see AppStateFixture). A test opens a page
// or sheet in it directly; `signInDemo()` first for a signed-in one.
class AppWindowFixture : public AppStateFixture {
 protected:
  AppWindowFixture() {
    window.set_default_size(1360, 900);
    window.add(*root);
    root->show_all();
  }
  ~AppWindowFixture() override {
    window.hide();
    if (root->get_parent()) window.remove();
    root.reset();
  }

  // Pushes `page` as a full page and shows the window once it has drawn.
  void openPage(std::unique_ptr<Gtk::Widget> page) {
    navigator.push(std::make_unique<ui::PageRoute>(std::move(page)));
    showAndWaitForDraw(window);
  }
  void resize(int width, int height) {
    window.resize(width, height);
    runLoopUntil([&] {
      int w = 0, h = 0;
      window.get_size(w, h);
      return w == width && h == height;
    });
    drainLoop();
  }
  Glib::RefPtr<Gdk::Pixbuf> screenshot(const std::string& name) { return saveScreenshot(window, name); }
  // The viewer's getting-started tour stands over the first phone opened after a sign-in; here it counts as seen
  // unless a test asks for it (`state->viewerSupport().resetViewerTour()`).
  void signInDemo() {
    AppStateFixture::signInDemo();
    runTask(state->viewerSupport().markViewerTourSeen());
  }
  void signIn(const std::string& email, const std::string& password) {
    AppStateFixture::signIn(email, password);
    if (state->signedIn()) runTask(state->viewerSupport().markViewerTourSeen());
  }

  Gtk::Window window;
  std::unique_ptr<ui::RootLayout> root = std::make_unique<ui::RootLayout>(*state);
  ui::OverlayHost& overlay = root->overlay();
  ui::Navigator& navigator = root->navigator();
};

}  // namespace zelvo::test
