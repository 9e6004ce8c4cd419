/*
 * Follows content from being set on a view to the window that shows it. The view first draws its
 * content while the window is still hidden, then signals the first frame, and that signal is where
 * a window gets shown. The picture from that hidden drawing can be taken once and is compared
 * pixel by pixel. A separate table covers when the app draws its own title bar.
 */
#include "ui/app/app_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "support/main_loop.h"
#include "ui/desktop/title_bar.h"

namespace zelvo::ui {
namespace {

TEST(AppView, FirstContentIsDrawnOutOfSightBeforeTheWindowShows) {
  Gtk::Window window;
  window.set_default_size(400, 300);
  AppView view;
  view.show();
  window.add(view);
  bool drawnBeforeShown = false;
  int firstFrames = 0;
  // Nothing else shows the window, so a draw seen while it is hidden can only have come from
  // before this signal.
  view.signalFirstFrame().connect([&] {
    ++firstFrames;
    window.show();
  });

  auto label = std::make_unique<Gtk::Label>("page");
  auto* page = label.get();
  bool pageDrawn = false;
  page->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) {
    if (!window.get_visible()) drawnBeforeShown = true;
    pageDrawn = true;
    return false;
  });
  view.setContent(std::move(label));
  EXPECT_FALSE(window.get_visible());
  ASSERT_TRUE(test::runLoopUntil([&] { return firstFrames == 1; }));
  EXPECT_TRUE(drawnBeforeShown);
  EXPECT_EQ(page->get_parent(), &view);
  EXPECT_EQ(page->get_allocated_width(), 400) << "laid out at the window's size";

  // Later content moves in at once; the first frame is told only once.
  view.setContent(std::make_unique<Gtk::Label>("next"));
  // The old pointer is only compared by address here; the label behind it may be gone by now.
  EXPECT_NE(view.content(), page);
  EXPECT_EQ(view.content()->get_parent(), &view);
  test::drainLoop();
  EXPECT_EQ(firstFrames, 1);
  window.remove();
}

// What the window opens on: the first page's off-screen picture, kept where the display server has it.
TEST(AppView, KeepsTheFirstPageDrawnOffScreenAsThePictureTheWindowOpensOn) {
  Gtk::Window window;
  window.set_default_size(240, 160);
  AppView view;
  view.show();
  window.add(view);
  int firstFrames = 0;
  view.signalFirstFrame().connect([&] { ++firstFrames; });
  auto area = std::make_unique<Gtk::DrawingArea>();
  area->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& canvas) {
    canvas->set_source_rgb(1, 0, 0);
    canvas->paint();
    return true;
  });
  view.setContent(std::move(area));
  ASSERT_TRUE(test::runLoopUntil([&] { return firstFrames == 1; }));

  Cairo::RefPtr<Cairo::Surface> picture = view.takeFirstPicture();
  ASSERT_TRUE(picture);
  auto read = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 240, 160);
  auto copy = Cairo::Context::create(read);
  copy->set_source(picture, 0, 0);
  copy->paint();
  // Pending drawing has to reach the image's memory before its bytes are read directly.
  read->flush();
  const auto pixelAt = [&](int x, int y) {
    // FORMAT_RGB24 keeps each pixel in 32 bits with the top 8 unused, so the mask drops those and
    // pure red reads 0xff0000.
    return *reinterpret_cast<const std::uint32_t*>(read->get_data() + y * read->get_stride() + x * 4) & 0xffffff;
  };
  EXPECT_EQ(pixelAt(0, 0), 0xff0000u);
  EXPECT_EQ(pixelAt(120, 80), 0xff0000u);
  EXPECT_EQ(pixelAt(239, 159), 0xff0000u) << "the whole page, at the window's size";
  EXPECT_FALSE(view.takeFirstPicture()) << "given once";
  window.remove();
}

TEST(TitleBar, OwnHeaderBarOnlyOffX11OrUnderGnomeShell) {
  struct Case {
    bool x11;
    std::string_view windowManager;
    bool ownTitleBar;
  };
  // On X11 the name must match exactly, letter case included; off X11 even an empty name gives the
  // own title bar.
  const Case cases[] = {
      {true, "GNOME Shell", true}, {true, "Mutter (Muffin)", false}, {true, "unknown", false},
      {true, "", false},           {true, "gnome shell", false},     {false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.windowManager) + (c.x11 ? " on X11" : " off X11"));
    EXPECT_EQ(drawsOwnTitleBar(c.x11, c.windowManager), c.ownTitleBar);
  }
}

}  // namespace
}  // namespace zelvo::ui
