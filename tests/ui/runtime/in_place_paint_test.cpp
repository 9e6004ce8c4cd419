/*
 * Checks that a widget's new picture, painted straight into the window, leaves the same pixels as
 * a full GTK repaint. The test widgets pass the canvas of each GTK draw to their painter through
 * noteDraw, then ask it to paint; when it declines they queue an ordinary repaint, so the picture
 * arrives either way. Each scene shows its window and waits for a first draw, because painting is
 * refused before that. The comparisons take the in-place shot first and force the repaint
 * afterwards, since the repaint draws over what the first shot must catch.
 */
#include "ui/runtime/in_place_paint.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/scroll_column.h"

namespace zelvo::ui {
namespace {

// Paints one opaque colour, as a video paints its pictures, and counts its draws.
class Colour : public Gtk::DrawingArea {
 public:
  Colour(const char* colour, int width, int height) : colour_(colour) { set_size_request(width, height); }

  // A new picture: straight to the window when it can, else through a repaint.
  bool show(const char* colour) {
    // Stored before the attempt because on_draw takes its colour from here, so a repaint queued
    // below shows the new picture too.
    colour_ = Gdk::RGBA(colour);
    // The area starts at 0, 0 and not at the allocation's own x and y, and takes the allocated
    // size, which GTK may make larger than the size request.
    if (painter.paint(GdkRectangle{0, 0, get_allocated_width(), get_allocated_height()})) return true;
    queue_draw();
    return false;
  }

  InPlacePaint painter{*this};
  int draws = 0;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    painter.noteDraw(canvas->cobj());
    ++draws;
    Gdk::Cairo::set_source_rgba(canvas, colour_);
    canvas->paint();
    return true;
  }

 private:
  Gdk::RGBA colour_;
};

// The window as it stands on screen now.
Glib::RefPtr<Gdk::Pixbuf> shotOf(Gtk::Window& window, const std::string& name) {
  // Waits until the display server has handled the requests sent so far, so that a paint just made
  // is in the window before it is read.
  Gdk::Display::get_default()->sync();
  return test::saveScreenshot(window, name);
}

// What GTK itself draws now, the whole window over; `draws` counts the draws of a part that the repaint reaches.
Glib::RefPtr<Gdk::Pixbuf> repaintedShotOf(Gtk::Window& window, const int& draws, const std::string& name) {
  // `draws` refers to the live counter, so the wait below sees it grow past this value; passed by
  // value it would stay the same.
  const int before = draws;
  window.queue_draw();
  test::runLoopUntil([&] { return draws > before; });
  return shotOf(window, name);
}

// A window of 320x240: a row of the video (200 wide) and a side panel, with a red badge laid over the video's top
// left corner and half a badge over its right edge.
struct Scene {
  // The video covers x 0 to 199 and the side 200 to 319. The badge covers x 10 to 69 and y 10 to
  // 49. The edge badge covers x 180 to 219 and y 200 to 229 (240 - 10 - 30 = 200), so 20 of its 40
  // columns lie over the video and 20 over the side.
  Scene() {
    row.pack_start(video, Gtk::PACK_SHRINK);
    row.pack_start(side, Gtk::PACK_EXPAND_WIDGET);
    // Only counts: returning false lets the draw carry on.
    row.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>&) {
      ++rowDraws;
      return false;
    });
    layers.add(row);
    badge.set_halign(Gtk::ALIGN_START);
    badge.set_valign(Gtk::ALIGN_START);
    badge.set_margin_start(10);
    badge.set_margin_top(10);
    layers.add_overlay(badge);
    edge.set_halign(Gtk::ALIGN_START);
    edge.set_valign(Gtk::ALIGN_END);
    edge.set_margin_start(180);
    edge.set_margin_bottom(10);
    layers.add_overlay(edge);
    window.set_default_size(320, 240);
    window.set_resizable(false);
    window.add(layers);
    test::showAndWaitForDraw(window);
  }

  Glib::RefPtr<Gdk::Pixbuf> shot(const std::string& name) { return shotOf(window, name); }
  Glib::RefPtr<Gdk::Pixbuf> repaintedShot(const std::string& name) { return repaintedShotOf(window, rowDraws, name); }

  // Members are destroyed from the last to the first, so each widget goes before the container
  // that holds it.
  Gtk::Window window;
  Gtk::Overlay layers;
  Gtk::Box row;
  Colour video{"#1040c0", 200, 240};
  Colour side{"#808080", 120, 240};
  Colour badge{"#ff0000", 60, 40};
  Colour edge{"#00ff00", 40, 30};
  int rowDraws = 0;
};

// Whether two pictures agree, the rightmost `apart` columns aside.
bool samePixels(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b, int apart = 0) {
  // Checked first, so that the loops below never read past the smaller picture.
  if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) return false;
  for (int y = 0; y < a->get_height(); ++y) {
    for (int x = 0; x < a->get_width() - apart; ++x) {
      if (!(test::pixelAt(a, x, y) == test::pixelAt(b, x, y))) return false;
    }
  }
  return true;
}

// The counter is compared before repaintedShot is called, because that forces a draw of the row
// and would raise it.
TEST(InPlacePaint, NewPicturesGoStraightToTheWindowUnderWhatLiesOverThem) {
  Scene scene;
  const int rowDraws = scene.rowDraws;
  for (const char* colour : {"#00c0c0", "#ffff00", "#c000c0"}) {
    EXPECT_TRUE(scene.video.show(colour)) << colour;
  }
  EXPECT_EQ(scene.video.painter.painted(), 3);
  const auto inPlace = scene.shot("in_place_paint");
  EXPECT_EQ(scene.rowDraws, rowDraws) << "the window was not repainted";
  // The probes follow the layout in Scene: plain video at 100, 120, the badge at 30, 20, the edge
  // badge on both sides of the border at x 200, and the side alone at 260, 120.
  EXPECT_EQ(test::pixelAt(inPlace, 100, 120), (test::Rgb{0xc0, 0, 0xc0})) << "the newest picture";
  EXPECT_EQ(test::pixelAt(inPlace, 30, 20), (test::Rgb{0xff, 0, 0})) << "the badge over it";
  EXPECT_EQ(test::pixelAt(inPlace, 190, 220), (test::Rgb{0, 0xff, 0})) << "the badge over its edge";
  EXPECT_EQ(test::pixelAt(inPlace, 210, 220), (test::Rgb{0, 0xff, 0})) << "…and beside it";
  EXPECT_EQ(test::pixelAt(inPlace, 260, 120), (test::Rgb{0x80, 0x80, 0x80})) << "the side untouched";
  EXPECT_TRUE(samePixels(inPlace, scene.repaintedShot("in_place_paint_repainted")))
      << "the window looks as GTK's own repaint draws it";
}

TEST(InPlacePaint, ASnapshotElsewhereLeavesThePlaceItPaintsAt) {
  Scene scene;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 100, 120);
  auto canvas = Cairo::Context::create(surface);
  // Drawing the widget by hand runs its on_draw, so noteDraw meets this shifted and halved
  // transform. Taken for the widget's place in the window, it would put the next picture at 37, 11
  // and at half size.
  canvas->translate(37, 11);
  canvas->scale(0.5, 0.5);
  gtk_widget_draw(GTK_WIDGET(scene.video.gobj()), canvas->cobj());
  EXPECT_TRUE(scene.video.show("#00c0c0"));
  const auto inPlace = scene.shot("in_place_paint_after_snapshot");
  EXPECT_EQ(test::pixelAt(inPlace, 100, 120), (test::Rgb{0, 0xc0, 0xc0}));
  EXPECT_TRUE(samePixels(inPlace, scene.repaintedShot("in_place_paint_after_snapshot_repainted")));
}

// When the area cannot be painted straight, it is left to GTK; a repaint that was waiting still lands.
TEST(InPlacePaint, LeavesToGtkWhatItCannotPaintTheSame) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    // What show must return after the change.
    bool inPlace;
    Colour Scene::*waiting = nullptr;  // a part whose repaint was waiting
  };
  // The first two cases queue a repaint and run no loop, so it is still pending when show is
  // called. The others settle, so GTK has already dealt with the change by then.
  const Case cases[] = {
      {"a repaint waits beside it", [](Scene& scene) { scene.side.queue_draw(); }, true, &Scene::side},
      {"a repaint waits over it", [](Scene& scene) { scene.badge.queue_draw(); }, false, &Scene::badge},
      {"a layer above it fades",
       [](Scene& scene) {
         scene.layers.set_opacity(0.5);
         test::settle(scene.window);
       },
       false},
      {"it is hidden",
       [](Scene& scene) {
         scene.video.hide();
         test::settle(scene.window);
       },
       false},
      {"it moved and was painted at its new place",
       [](Scene& scene) {
         // The video now stands after the side, at x 120, and settling lets on_draw report that
         // place to the painter.
         scene.row.reorder_child(scene.video, 1);
         test::settle(scene.window);
       },
       true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Scene scene;
    test.change(scene);
    // Read while the repaint is still pending, through a pointer to member that picks the part out
    // of this round's own scene.
    const int waitingDraws = test.waiting ? (scene.*test.waiting).draws : 0;
    EXPECT_EQ(scene.video.show("#ffff00"), test.inPlace);
    // Lets both the waiting repaint and the one that a refused show has queued reach the window
    // before it is compared.
    test::settle(scene.window);
    if (test.waiting) {
      EXPECT_GT((scene.*test.waiting).draws, waitingDraws) << "the waiting repaint still came";
    }
    if (scene.video.get_visible()) {
      EXPECT_TRUE(samePixels(scene.shot("in_place_paint_case"), scene.repaintedShot("in_place_paint_case_repainted")));
    }
  }
}

// The refused call still stores its colour, so the first draw by GTK is already yellow. That draw
// gives the painter its place, and the next picture goes straight to the window.
TEST(InPlacePaint, NothingIsPaintedBeforeGtkHasPaintedTheWidget) {
  Gtk::Window window;
  Colour video("#1040c0", 100, 100);
  window.add(video);
  EXPECT_FALSE(video.show("#ffff00")) << "not shown yet";
  test::showAndWaitForDraw(window);
  EXPECT_TRUE(video.show("#00c0c0"));
}

// A small translucent disc that reaches past its allocation, over what lies under it, as a status ring does.
class Mark : public PaintedBox {
 public:
  Mark()
      : PaintedBox([](int& w, int& h) { w = h = 10; },
                   [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                     Gdk::Cairo::set_source_rgba(canvas, colour_);
                     // In a box of 10 by 10 the centre is 5, 5 and the radius 8, so the disc
                     // reaches 3 px past each side.
                     canvas->arc(width / 2, height / 2, 8, 0, 2 * M_PI);
                     canvas->fill();
                   },
                   6) {}

  bool show(const char* colour) {
    colour_ = Gdk::RGBA(colour);
    // The colour strings used here carry no alpha and would parse as opaque, so it is set again
    // for each new colour.
    colour_.set_alpha(0.5);
    if (painter.paint()) return true;
    queue_draw();
    return false;
  }

  InPlacePaint painter{*this, InPlacePaint::Under::kept};

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    painter.noteDraw(canvas->cobj());
    return PaintedBox::on_draw(canvas);
  }

 private:
  Gdk::RGBA colour_{"rgba(0,0,0,0.5)"};
};

// Rows over a ground that shades from red to blue, the mark 80 px down, in a scrolled list 200 px high.
class Ground : public Gtk::Box {
 public:
  Ground() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    // The mark's box stands at y 80 to 90 and the whole column asks for 80 + 10 + 400 = 490 px,
    // enough to scroll in a window 200 high.
    above.set_size_request(-1, 80);
    below.set_size_request(-1, 400);
    mark.set_halign(Gtk::ALIGN_CENTER);
    pack_start(above, Gtk::PACK_SHRINK);
    pack_start(mark, Gtk::PACK_SHRINK);
    pack_start(below, Gtk::PACK_SHRINK);
  }

  Gtk::Box above, below;
  Mark mark;
  int draws = 0;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    ++draws;
    // The shade runs over the full height, so ground put back from the wrong place differs from
    // what a repaint draws.
    auto shade = Cairo::LinearGradient::create(0, 0, 0, get_allocated_height());
    shade->add_color_stop_rgb(0, 1, 0, 0);
    shade->add_color_stop_rgb(1, 0, 0, 1);
    canvas->set_source(shade);
    canvas->paint();
    // Draws the children, the mark among them, over the ground just painted.
    return Gtk::Box::on_draw(canvas);
  }
};

// Passed as `apart`: in a picture 240 wide, columns 0 to 219 are still compared.
constexpr int kScrollbar = 20;

struct ScrolledScene {
  explicit ScrolledScene(bool ownColumn) {
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // GTK wraps a plain box added to a scrolled window in a viewport, which the last case of the
    // list test needs.
    if (ownColumn) {
      scroller.add(column);
    } else {
      scroller.add(ground);
    }
    window.set_default_size(240, 200);
    window.set_resizable(false);
    window.add(scroller);
    test::showAndWaitForDraw(window);
  }
  // The column and the ground are destroyed before the scroller, so the column is taken out while
  // all of them are still whole. Without the column in the scroller there is nothing to take out
  // here.
  ~ScrolledScene() {
    if (column.get_parent()) scroller.remove();
  }

  void scrollTo(double value) {
    scroller.get_vadjustment()->set_value(value);
    // GTK must have drawn the list at its new position before a test asks for a paint there.
    test::settle(window);
  }
  Glib::RefPtr<Gdk::Pixbuf> repaintedShot(const std::string& name) { return repaintedShotOf(window, ground.draws, name); }

  Gtk::Window window;
  Gtk::ScrolledWindow scroller;
  Ground ground;
  ScrollColumn column{ground};
};

TEST(InPlacePaint, AMarkThatLetsTheGroundShowIsPaintedOverWhatLayUnderIt) {
  ScrolledScene scene(true);
  const int groundDraws = scene.ground.draws;
  // Each mark is half transparent, so one left under the next would show through: after three in a
  // row, the last blue would carry some yellow and differ from the repaint.
  for (const char* colour : {"#00c000", "#ffff00", "#0000ff"}) EXPECT_TRUE(scene.ground.mark.show(colour)) << colour;
  const auto inPlace = shotOf(scene.window, "in_place_paint_mark");
  EXPECT_EQ(scene.ground.draws, groundDraws) << "the list was not repainted";
  EXPECT_TRUE(samePixels(inPlace, scene.repaintedShot("in_place_paint_mark_repainted")))
      << "the translucent mark lies once over the ground, as GTK paints it";

  // Scrolled: painted at its new place once GTK has painted it there (a scroll may move the old pixels instead).
  scene.scrollTo(30);
  // Either answer is allowed here, so the result is not checked. Settling lets a refused picture
  // arrive by a repaint, after which the next one must go straight to the window.
  scene.ground.mark.show("#c0c0c0");
  test::settle(scene.window);
  EXPECT_TRUE(scene.ground.mark.show("#c000c0"));
  const auto scrolled = shotOf(scene.window, "in_place_paint_mark_scrolled");
  EXPECT_TRUE(samePixels(scrolled, scene.repaintedShot("in_place_paint_mark_scrolled_repainted"), kScrollbar))
      << "the scrollbar that a scroll shows fades on its own";
}

// What GTK draws over a scrolled list, or keeps of it, is left to GTK.
TEST(InPlacePaint, AMarkInAScrolledListIsLeftToGtkWhereItCannotPaintTheSame) {
  struct Case {
    const char* name;
    bool ownColumn;
    double scrolled;
  };
  // Scrolled by 50, the mark's box stands 80 - 50 = 30 px below the top of the list, and by 76
  // only 4 px.
  const Case cases[] = {
      {"in the shade of the list's top edge, with more above", true, 50},
      {"partly scrolled out of sight", true, 76},
      {"in a viewport, which keeps its content's pixels", false, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScrolledScene scene(test.ownColumn);
    scene.scrollTo(test.scrolled);
    EXPECT_FALSE(scene.ground.mark.show("#00c000"));
    test::settle(scene.window);
    // Asked again after GTK has had its chance to repaint: unlike after the plain scroll above, a
    // fresh draw does not lift the refusal.
    EXPECT_FALSE(scene.ground.mark.show("#ffff00"));
  }
}

}  // namespace
}  // namespace zelvo::ui
