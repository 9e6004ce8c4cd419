/*
 * Gives tests a window to open modals in and a way to read a modal's answer from a body that is
 * not a coroutine. watch() spawns collect(), which awaits the future and writes its result into a
 * shared Outcome; the test runs the main loop until settled() is true, then reads the value.
 */
#pragma once

#include <gtkmm.h>

#include <optional>

#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/async/task.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/transition.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui::test_support {

// The value a future settles with, once it has.
template <class T>
struct Outcome {
  std::optional<T> value;
  bool settled() const { return value.has_value(); }
};

// Both parameters are taken by value so the coroutine owns them: the outcome outlives a test that
// drops its pointer early.
template <class T>
Task<void> collect(Future<T> future, std::shared_ptr<Outcome<T>> outcome) {
  outcome->value = co_await future;
}

template <class T>
std::shared_ptr<Outcome<T>> watch(Future<T> future) {
  auto outcome = std::make_shared<Outcome<T>>();
  spawn("test", "await a modal", collect(std::move(future), outcome));
  return outcome;
}

// A window as the app builds it: the pop-up layer over a root navigator whose first page is plain ground.
class ModalWindow {
 public:
  ModalWindow(int width, int height) {
    registerBundledFonts();
    installPaletteStyles();
    setMotionEnabled(false);
    overrideReducedMotion(true);
    window.set_default_size(width, height);
    window.resize(width, height);
    host.add(navigator);
    window.add(host);
    auto page = std::make_unique<Gtk::EventBox>();
    page->set_size_request(200, 200);
    navigator.push(std::make_unique<PageRoute>(std::move(page)));
    test::showAndWaitForDraw(window);
  }
  // The motion settings are not the window's own, so later tests need them put back.
  ~ModalWindow() {
    setMotionEnabled(true);
    overrideReducedMotion(std::nullopt);
  }

  Gtk::Window window;
  OverlayHost host;
  Navigator navigator;
};

}  // namespace zelvo::ui::test_support
