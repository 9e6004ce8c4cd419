/*
 * Runs the updating view against a fake updater, once with an install that works and once with one
 * that fails. Installing must wait for the view's first draw. Success leaves the view up with its
 * texts, while failure writes a log line and calls the continuation once.
 */
#include "ui/desktop/updating_app.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>

#include "core/util/debug_log.h"
#include "support/fake_updater.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"

namespace zelvo::ui {
namespace {

// Walks the widget tree with an explicit stack, so the texts come out in no reading order; callers
// should count or search them. The root itself is included when it is a label.
std::vector<std::string> labelTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  std::vector<Gtk::Widget*> todo{&root};
  while (!todo.empty()) {
    Gtk::Widget* widget = todo.back();
    todo.pop_back();
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
      for (Gtk::Widget* child : container->get_children()) todo.push_back(child);
    }
  }
  return texts;
}

TEST(UpdatingAppView, InstallsAfterItsFirstFrameAndContinuesIntoTheAppWhenInstallingFails) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "fails" : "installs");
    test::FakeUpdater updater;
    if (fails) updater.runFailure = "the update could not be made executable: /opt/x";
    std::vector<std::string> lines;
    // The sink has to be in place before the view exists, so that the failure line cannot be
    // missed.
    ScopedConnection sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
    int continued = 0;
    Gtk::Window window;
    window.set_default_size(480, 360);
    auto view = std::make_unique<UpdatingApp>(updater, PendingUpdate{"/opt/.ZelvoCloud-2.0.0.download", "2.0.0"},
                                              [&] { ++continued; });
    window.add(*view);
    EXPECT_TRUE(updater.ran.empty()) << "nothing is installed before the view is on screen";
    test::showAndWaitForDraw(window);
    ASSERT_TRUE(test::runLoopUntil([&] { return !updater.ran.empty(); }));
    EXPECT_EQ(updater.ran, std::vector<std::string>{"2.0.0"});
    // The updater has been called by now, but what follows from its result may still be queued in
    // the loop.
    test::drainLoop();
    EXPECT_EQ(continued, fails ? 1 : 0);
    const bool logged = std::find(lines.begin(), lines.end(),
                                  "update: install failed (the update could not be made executable: /opt/x)") !=
                        lines.end();
    EXPECT_EQ(logged, fails);
    if (!fails) {
      const std::vector<std::string> texts = labelTexts(*view);
      EXPECT_EQ(std::count(texts.begin(), texts.end(), "Updating Zelvo Cloud to 2.0.0"), 1);
      EXPECT_EQ(std::count(texts.begin(), texts.end(), "It opens again in a moment"), 1);
      test::saveScreenshot(window, "updating_app");
    }
    window.remove();
  }
}

}  // namespace
}  // namespace zelvo::ui
