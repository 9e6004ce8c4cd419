#include <gtest/gtest.h>

#include "support/ui/gtk_test.h"

namespace zelvo::test {
namespace {

// The harness itself: a real window under the test display is drawn, captured and read back.
TEST(UiHarness, ScreenshotHoldsWhatWasDrawn) {
  Gtk::Window window;
  window.set_default_size(200, 120);
  Gtk::DrawingArea area;
  area.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0x12 / 255.0, 0x9a / 255.0, 0xf0 / 255.0);
    cr->paint();
    return true;
  });
  window.add(area);
  showAndWaitForDraw(window);

  auto shot = saveScreenshot(window, "ui_harness");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->get_width(), 200);
  EXPECT_EQ(pixelAt(shot, 100, 60), (Rgb{0x12, 0x9a, 0xf0}));
}

}  // namespace
}  // namespace zelvo::test
