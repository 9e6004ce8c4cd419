#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "integration/state/app_state_fixture.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/route.h"

namespace zelvo::test {

// A real window laid out as the app's root: an overlay host over a root navigator, with `AppScope` over an app
// state of the local service double (virtual time; see AppStateFixture). A test opens a page or sheet in it
// directly; `signInDemo()` first for a signed-in one.
class AppWindowFixture : public AppStateFixture {
 protected:
  AppWindowFixture() {
    window.set_default_size(1360, 900);
    overlay.add(navigator);
    window.add(overlay);
    scope = std::make_unique<ui::AppScope>(overlay, *state);
    overlay.show_all();
  }
  ~AppWindowFixture() override {
    window.hide();
    scope.reset();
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

  Gtk::Window window;
  ui::OverlayHost overlay;
  ui::Navigator navigator;
  std::unique_ptr<ui::AppScope> scope;
};

}  // namespace zelvo::test
