/*
 * Checks the store's drawings twice over: the painters alone on off-screen surfaces, and the
 * widgets in a real window. Painter tests draw into a Canvas and compare single pixels with known
 * colours. Widget tests share a fixture with a clock and frames stepped by hand: advancing the
 * clock fires timers, stepping the frames moves animations. A widget's picture is taken only after
 * the window has drawn or settled, and is then compared with an earlier picture or with the
 * palette. The last test sets the pieces together in both palettes.
 */
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/store/offer_emblem_motion.h"
#include "core/store/tab_sheet_shape.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/surface_pixel.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/motion.h"
#include "ui/screens/store/offer_emblem.h"
#include "ui/screens/store/offer_emblem_painter.h"
#include "ui/screens/store/spec_strip.h"
#include "ui/screens/store/tab_sheet_painter.h"
#include "ui/theme/fonts.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {
namespace {

using std::chrono::milliseconds;
using theme::AppColors;
using theme::AppPalette;
using theme::Color;

using Pixel = test::SurfacePixel;

// A painter's picture on a transparent image surface, its box placed `inset` in from the surface's top left.
class Canvas {
 public:
  // The inset leaves room for painters that draw outside their own box; without it, whatever lies
  // at negative coordinates would be clipped by the surface.
  Canvas(int width, int height, double inset = 0)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height)), inset_(inset) {}

  // Takes any type with a paint(canvas, width, height). The flush completes cairo's pending
  // drawing before the pixels are read directly.
  template <class Painter>
  void paint(const Painter& painter, double width, double height) {
    auto canvas = Cairo::Context::create(surface_);
    canvas->translate(inset_, inset_);
    painter.paint(canvas, width, height);
    surface_->flush();
  }

  // The pixel covering the point (x, y) of the painter's box.
  Pixel at(double x, double y) const {
    // Rounds down rather than towards zero, so that a point keeps to the pixel that covers it.
    // With an inset of 10, the point (-9.5, 70) becomes (0.5, 80) and reads column 0, row 80.
    return test::surfacePixel(surface_, static_cast<int>(std::floor(x + inset_)),
                              static_cast<int>(std::floor(y + inset_)));
  }

  // The pictures are for people to look at; no test here reads them back.
  void save(const std::string& name) const {
    surface_->write_to_png((test::screenshotFolder() / (name + ".png")).string());
  }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  double inset_;
};

// The tolerance covers the colour channels only: alpha must be exactly 255, and the alpha in argb
// is ignored. At full alpha cairo's premultiplied channels equal the plain colour, so the two can
// be compared directly.
bool opaque(Pixel p, std::uint32_t argb, int tolerance = 2) {
  const Color c = Color::fromArgb(argb);
  const auto near = [tolerance](int got, double want) {
    return std::abs(got - static_cast<int>(want * 255 + 0.5)) <= tolerance;
  };
  return p.a == 255 && near(p.r, c.red) && near(p.g, c.green) && near(p.b, c.blue);
}

// Alpha first, as in the colour constants, so a failure can be compared with them by eye: the
// opaque halo colour prints as FF203040.
std::string describe(Pixel p) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", p.a, p.r, p.g, p.b);
  return text;
}

// ---- The emblem's picture

constexpr std::uint32_t kHalo = 0xFF203040;
// 96 / 4 makes the grid 24 units on a side.
constexpr double kScale = 4;  // the emblems are painted 96 wide: four pixels to a grid unit

struct GridPoint {
  double x, y;  // grid units
  std::uint32_t argb;
  const char* what;
};

// The outline colour is none of the expected ones, so a shape that is missing or out of place
// shows the halo, or nothing, and fails at its point. The last two kinds are probed at the same
// three points and differ in colour alone.
TEST(OfferEmblemPainter, EachKindFillsItsShapesInTheirColoursOverTheirOutlines) {
  const struct {
    const char* kind;
    std::vector<GridPoint> points;
  } kinds[] = {
      {"new_user",
       {{7.5, 6, 0xFFFFC53D, "bow"},
        {7, 18, 0xFFE5484D, "box"},
        {4.5, 10, 0xFFC62F35, "lid"},
        {12, 17, 0xFFFFC53D, "ribbon"},
        {12, 8.3, 0xFFE09B0B, "knot"}}},
      {"limited",
       {{4.5, 4.5, 0xFFCC4E00, "bell"},
        {7.3, 21.5, 0xFFCC4E00, "foot"},
        {12, 20.2, 0xFFF76B15, "case"},
        {9, 15, 0xFFFFF8F0, "face"},
        {12, 10, 0xFF5C2A10, "hand"},
        {14.5, 13, 0xFF5C2A10, "other hand"}}},
      {"bonus",
       {{4, 18, 0xFFFFF8F0, "page"},
        {11, 6, 0xFF0090FF, "header"},
        {4, 9.8, 0xFF0090FF, "header's square foot"},
        {6.2, 13.1, 0xFFB7C4D1, "day"},
        {7, 5, 0xFF0D74CE, "ring"},
        {20, 19.5, 0xFF30A46C, "badge"},
        {17, 15, 0xFFFFF8F0, "plus"}}},
      {"promo", {{14, 12, 0xFF30A46C, "body"}, {7.8, 5.9, 0xFF1F7A4D, "eyelet"}, {7.8, 7.8, 0xFFFFF8F0, "hole"}}},
      {"flash_sale", {{14, 12, 0xFF9BA1A6, "body"}, {7.8, 5.9, 0xFF6F767B, "eyelet"}, {7.8, 7.8, 0xFFFFF8F0, "hole"}}},
  };
  for (const auto& kind : kinds) {
    Canvas canvas(96, 96);
    canvas.paint(OfferEmblemPainter{.kind = kind.kind, .outline = Color::fromArgb(kHalo)}, 96, 96);
    canvas.save(std::string("offer_emblem_") + kind.kind);
    for (const GridPoint& point : kind.points) {
      SCOPED_TRACE(std::string(kind.kind) + " " + point.what);
      // The bow at (7.5, 6) is read at pixel (30, 24); a fraction rounds down, so the knot at 8.3
      // down is read in row 33.
      const Pixel p = canvas.at(point.x * kScale, point.y * kScale);
      EXPECT_TRUE(opaque(p, point.argb)) << describe(p);
    }
  }
}

// The two points of a case bound the halo's width from both sides: it must still be solid 1 unit
// out and wholly gone at 2. For "promo" these are the pixels (8, 32) and (4, 32).
TEST(OfferEmblemPainter, EveryShapeStandsOnAHaloOfTheOutlineColour) {
  const struct {
    const char* kind;
    double x, y;    // 1 unit outside a shape: within the halo
    double fx, fy;  // 2 units outside: beyond it
  } cases[] = {
      {"promo", 2, 8, 1, 8},
      {"bonus", 7, 1.5, 7, 0.5},    // above a binder ring
      {"limited", 12, 22, 12, 23},  // below the case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Canvas canvas(96, 96);
    canvas.paint(OfferEmblemPainter{.kind = c.kind, .outline = Color::fromArgb(kHalo)}, 96, 96);
    EXPECT_TRUE(opaque(canvas.at(c.x * kScale, c.y * kScale), kHalo))
        << describe(canvas.at(c.x * kScale, c.y * kScale));
    EXPECT_EQ(canvas.at(c.fx * kScale, c.fy * kScale).a, 0);
  }
}

// The new painter is asked, with the old one as its argument. Each field is changed alone, so
// leaving either out of the comparison fails a line.
TEST(OfferEmblemPainter, RepaintsOnlyForAnotherKindOrOutline) {
  const OfferEmblemPainter base{.kind = "promo", .outline = Color::fromArgb(kHalo)};
  EXPECT_FALSE(base.shouldRepaint(base));
  EXPECT_TRUE((OfferEmblemPainter{.kind = "bonus", .outline = base.outline}).shouldRepaint(base));
  EXPECT_TRUE((OfferEmblemPainter{.kind = "promo", .outline = Color::fromArgb(0xFFFFFFFF)}).shouldRepaint(base));
}

// ---- The tab sheet

constexpr std::uint32_t kBorder = 0xFFFF0000;
// With the red border, each part has a colour channel to itself: a green of 0 means no chip at
// that pixel, and a chip's green value tells how strongly it was painted.
constexpr std::uint32_t kChip = 0xFF00FF00;
constexpr std::uint32_t kPage = 0xFF0000FF;
constexpr double kWidth = 300;
constexpr double kHeight = 120;
constexpr double kTab = 42;

// The surface is 320 by 120 and the painter's box 300 by 110, set 10 in from the left and the top.
// That leaves 10 free on each side for the outline, while the box's bottom is the surface's last
// row, so the H of the checks below is 110.
Canvas sheet(int count, double position) {
  Canvas canvas(static_cast<int>(kWidth) + 20, static_cast<int>(kHeight), 10);
  canvas.paint(TabSheetPainter{.count = count,
                               .position = position,
                               .tabHeight = kTab,
                               .border = Color::fromArgb(kBorder),
                               .chip = Color::fromArgb(kChip),
                               .page = Color::fromArgb(kPage)},
               kWidth, kHeight - 10);
  return canvas;
}

TEST(TabSheetPainter, OneTabFillsTheRowAndTheOutlineReachesNineAndAHalfBeyondIt) {
  const Canvas canvas = sheet(1, 0);
  canvas.save("tab_sheet_one");
  EXPECT_TRUE(opaque(canvas.at(150, 20), kPage));
  // A line one pixel wide centred on a half coordinate covers exactly one row of pixels and comes
  // out solid. Centred on a whole one it would spread over two rows at half strength, and opaque()
  // would fail.
  EXPECT_TRUE(opaque(canvas.at(150, 0), kBorder));   // the tab's top edge at y = 0.5
  EXPECT_TRUE(opaque(canvas.at(0, 20), kBorder));    // its left side
  EXPECT_TRUE(opaque(canvas.at(-10, 70), kBorder));  // the sheet's sides at -9.5 and 309.5
  EXPECT_TRUE(opaque(canvas.at(309, 70), kBorder));
  EXPECT_TRUE(opaque(canvas.at(150, 109), kBorder));  // its bottom at H - 0.5
  EXPECT_EQ(canvas.at(-5, 20).a, 0);                  // beside the tab, above the sheet: nothing
  EXPECT_EQ(canvas.at(-10, kTab - 1).a, 0);           // the outer corners are rounded off
  EXPECT_EQ(canvas.at(-10, 109).a, 0);
  EXPECT_EQ(canvas.at(150, 70).a, 0);  // the sheet itself is not filled
  // Nothing of the chip colour: one tab is always the selected one.
  for (double x = 10; x < 300; x += 20) EXPECT_EQ(canvas.at(x, 20).g, 0) << x;
}

TEST(TabSheetPainter, ChipsFadeByTheirWeightAsTheSelectionMovesAcrossATab) {
  // Three tabs of 100; the selection moves from the first to the third.
  const struct {
    // The selected tab starts at position × 100. At 0.5 it covers 50 to 150, so the point must
    // move to 175 to stay within tab 1 (100 to 200) but clear of it; at 1.5 it covers 150 to 250,
    // hence 125. The weight is the distance from tab 1, at most 1: 0.5 gives 127.5, rounded to
    // 128.
    double position;
    double x;       // a point of tab 1 outside the selected tab
    int chipAlpha;  // 255 × weight; -1: the selected tab covers tab 1
  } steps[] = {{0, 150, 255}, {0.5, 175, 128}, {1, 150, -1}, {1.5, 125, 128}, {2, 150, 255}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position);
    const Canvas canvas = sheet(3, step.position);
    if (step.position == 0.5) canvas.save("tab_sheet_moving");
    const Pixel p = canvas.at(step.x, 20);
    if (step.chipAlpha < 0) {
      EXPECT_TRUE(opaque(p, kPage)) << describe(p);
    } else {
      // Nothing is painted beneath the chip, so the pixel's alpha is the chip's own. The channels
      // are premultiplied, so the full green of the chip colour comes out equal to that alpha.
      EXPECT_NEAR(p.a, step.chipAlpha, 2);
      EXPECT_NEAR(p.g, step.chipAlpha, 2);
    }
  }
}

// ---- Widgets in a window

// The pixels of a widget's box in a picture of the window.
std::vector<test::Rgb> pixelsOf(const Glib::RefPtr<Gdk::Pixbuf>& picture, Gtk::Widget& widget, Gtk::Window& window,
                                int top = 0, int height = -1) {
  // The pixels come row by row from the top, so index i is column i % width and row i / width;
  // inkRow and cellPixels below rely on this order. A negative height means the rest of the widget
  // below top.
  int x = 0, y = 0;
  widget.translate_coordinates(window, 0, 0, x, y);
  if (height < 0) height = widget.get_allocated_height() - top;
  std::vector<test::Rgb> pixels;
  for (int row = y + top; row < y + top + height; ++row) {
    for (int column = x; column < x + widget.get_allocated_width(); ++column) {
      pixels.push_back(test::pixelAt(picture, column, row));
    }
  }
  return pixels;
}

// Runs with the desktop's animation setting as the test sets it, and a window on the test's clock and frames.
class StoreWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }

  StoreWindowTest() {
    // Without an override the widgets follow the GTK setting, which is what the tests switch. A
    // value left by another test would make setAnimations useless.
    overrideReducedMotion(std::nullopt);
    setAnimations(true);
    window_.set_default_size(640, 400);
    window_.add(column_);
    window_.get_style_context()->add_provider(ground_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    usePalette(AppPalette::dark());
  }
  // The GTK setting and the palette belong to the whole process, not to the window, so a changed
  // one would carry over into the next test.
  ~StoreWindowTest() override {
    setAnimations(true);
    AppColors::setPalette(AppPalette::dark());
  }

  // The palette, and the window's ground in its page colour as the app's CSS paints it.
  void usePalette(const AppPalette& palette) {
    // The one provider added in the constructor is loaded afresh each time, so the new ground
    // replaces the old instead of competing with it.
    AppColors::setPalette(palette);
    const auto byte = [](double v) { return std::to_string(static_cast<int>(v * 255 + 0.5)); };
    ground_->load_from_data("window { background-color: rgb(" + byte(palette.bg.red) + "," + byte(palette.bg.green) +
                            "," + byte(palette.bg.blue) + "); }");
  }

  static void setAnimations(bool on) {
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", on ? TRUE : FALSE, nullptr);
  }

  template <class W>
  W& place(std::unique_ptr<W> widget) {
    // The reference is taken before release() empties the pointer. From then on the column owns
    // the widget, and the reference is good for as long as the widget stays there.
    W& placed = *widget;
    column_.pack_start(*Gtk::manage(widget.release()), Gtk::PACK_SHRINK);
    return placed;
  }

  // The order matters, since destruction runs backwards: the column goes first and takes its
  // managed widgets with it, while the clock scope, the window and the clock they may still use
  // are alive.
  VirtualClock clock_;
  test::SteppedFrames frames_;
  Glib::RefPtr<Gtk::CssProvider> ground_ = Gtk::CssProvider::create();
  Gtk::Window window_;
  ClockScope clockScope_{window_, &clock_};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
};

TEST_F(StoreWindowTest, TheAlarmClockRingsOnItsScheduleAndAStillKindNeverStartsATimer) {
  auto& ringing = place(std::make_unique<OfferEmblem>("limited", "a"));  // first play after 1780 ms
  auto& still = place(std::make_unique<OfferEmblem>("promo", "a"));
  ringing.set_halign(Gtk::ALIGN_START);
  still.set_halign(Gtk::ALIGN_START);
  test::showAndWaitForDraw(window_);
  EXPECT_EQ(ringing.get_allocated_width(), 26);
  EXPECT_EQ(ringing.get_allocated_height(), 26);
  EXPECT_EQ(still.motion(), nullptr);
  // The one timer is the ringing emblem's: the still kind has no motion at all.
  EXPECT_EQ(clock_.pendingTimers(), 1u);
  EXPECT_EQ(atk_object_get_role(ringing.get_accessible()->gobj()), ATK_ROLE_REDUNDANT_OBJECT);
  const auto rest = pixelsOf(test::saveScreenshot(window_, "offer_emblem_rest"), ringing, window_);

  clock_.advance(milliseconds(1779));
  // One millisecond short of the first play nothing may run; the next millisecond fires the timer.
  EXPECT_FALSE(ringing.motion()->hasAnimation());
  clock_.advance(milliseconds(1));
  // The empty step gives the new animation its first frame, so that the 38 ms after it count from
  // the start of the play.
  frames_.step(milliseconds(0));
  frames_.step(milliseconds(38));  // a twenty-fourth of the play: the shake near its widest
  EXPECT_EQ(ringing.get_name(), "offer-emblem-moving");
  test::settle(window_);
  EXPECT_NE(pixelsOf(test::saveScreenshot(window_, "offer_emblem_ringing"), ringing, window_), rest);

  // If 38 ms is a twenty-fourth, the play takes about 912 ms, so 938 ms in all is past its end.
  // The emblem must then match the first picture exactly and have its next timer set.
  frames_.step(milliseconds(900));
  EXPECT_EQ(ringing.get_name(), "offer-emblem");
  test::settle(window_);
  EXPECT_EQ(pixelsOf(test::saveScreenshot(window_, "offer_emblem_rest_again"), ringing, window_), rest);
  EXPECT_TRUE(ringing.motion()->timerPending());

  // The next play 5 s later; reduced motion switched on during it stops the emblem for good.
  clock_.advance(milliseconds(5000));
  frames_.step(milliseconds(0));
  frames_.step(milliseconds(300));
  ASSERT_EQ(ringing.get_name(), "offer-emblem-moving");
  // Neither clock nor frames move before the checks, so the emblem has to stop on the change of
  // the setting itself, in the middle of a play, and drop its timer.
  setAnimations(false);
  EXPECT_EQ(ringing.get_name(), "offer-emblem");
  EXPECT_FALSE(ringing.motion()->timerPending());
  setAnimations(true);
  // Long enough for several plays at 5 s apart: turning animations on again must not bring the
  // schedule back.
  clock_.advance(milliseconds(20000));
  frames_.step(milliseconds(100));
  EXPECT_EQ(ringing.get_name(), "offer-emblem");

  // Gone with its view.
  auto& again = place(std::make_unique<OfferEmblem>("new_user", "b"));
  again.show();
  test::drainLoop();
  // The stopped emblem has no timer left, so this one belongs to the new emblem.
  EXPECT_EQ(clock_.pendingTimers(), 1u);
  column_.remove(again);
  delete &again;
  // The emblem has to cancel its timer when destroyed; one left behind would fire for a widget
  // that no longer exists.
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

// Unlike a switch during a play, which ends the schedule, reduced motion from the start only skips
// the plays: each time the timer fires, nothing moves and the next timer is set.
TEST_F(StoreWindowTest, UnderReducedMotionFromTheStartTheGiftStaysStillWhileItsScheduleRuns) {
  setAnimations(false);
  auto& gift = place(std::make_unique<OfferEmblem>("new_user", ""));  // first at 700 ms
  test::showAndWaitForDraw(window_);
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    // Each turn advances just to the next firing: 700 ms for the first, 5 s for those after. The
    // 300 ms of frames would fall in the middle of a play, had one begun.
    clock_.advance(turn == 0 ? milliseconds(700) : milliseconds(5000));
    frames_.step(milliseconds(300));
    EXPECT_EQ(gift.get_name(), "offer-emblem");
    EXPECT_FALSE(gift.motion()->hasAnimation());
    EXPECT_TRUE(gift.motion()->timerPending());
  }
}

// The id serves as the name too; fields not set here keep their defaults.
models::Plan plan(const char* id, int vcpu, int ram, int storage) {
  models::Plan p;
  p.id = id;
  p.name = id;
  p.vcpu = vcpu;
  p.ramGb = ram;
  p.storageGb = storage;
  return p;
}

TEST_F(StoreWindowTest, TheStripShowsThePlanIconInItsCircleOnlyFromThreeHundredWide) {
  auto& wide = place(std::make_unique<SpecStrip>(plan("pro", 4, 8, 64), 1));
  auto& narrow = place(std::make_unique<SpecStrip>(plan("pro", 4, 8, 64), 1));
  wide.set_size_request(400, -1);
  narrow.set_size_request(280, -1);
  wide.set_halign(Gtk::ALIGN_START);
  narrow.set_halign(Gtk::ALIGN_START);
  test::showAndWaitForDraw(window_);
  const auto picture = test::saveScreenshot(window_, "spec_strip_widths");
  // The column's first pixel is the outermost corner of the wide strip and stands for the bare
  // background.
  const auto ground = pixelsOf(picture, column_, window_, 0, 1).front();
  const auto topOfCircle = [&](Gtk::Widget& strip) {
    int x = 0, y = 0;
    // On the strip's top row, 24 in from its right end: column 376 of the wide strip, 256 of the
    // narrow one.
    strip.translate_coordinates(window_, strip.get_allocated_width() - 24, 0, x, y);
    return test::pixelAt(picture, x, y);
  };
  EXPECT_NE(topOfCircle(wide), ground);
  EXPECT_EQ(topOfCircle(narrow), ground);
}

// The average row of the pixels that differ from `rest` in the first cell's value, in the strip's rows.
double inkRow(const std::vector<test::Rgb>& now, const std::vector<test::Rgb>& rest, int width, int columns) {
  double sum = 0, count = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const int column = static_cast<int>(i % width);
    if (column >= columns || now[i] == rest[i]) continue;
    sum += static_cast<double>(i / width);
    ++count;
  }
  return count > 0 ? sum / count : -1;
}

TEST_F(StoreWindowTest, ChangedValuesSlideInTheDirectionOfThePlanChangeAndTheSameValueStays) {
  auto& forward = place(std::make_unique<SpecStrip>(plan("lite", 2, 8, 32), 1));
  auto& back = place(std::make_unique<SpecStrip>(plan("lite", 2, 8, 32), 1));
  for (SpecStrip* strip : {&forward, &back}) {
    strip->set_size_request(420, -1);
    strip->set_halign(Gtk::ALIGN_START);
  }
  test::showAndWaitForDraw(window_);
  const auto rest = test::saveScreenshot(window_, "spec_strip_rest");
  const auto forwardRest = pixelsOf(rest, forward, window_);
  const auto backRest = pixelsOf(rest, back, window_);

  // The same RAM: only the processor, the storage and the icon move.
  forward.setPlan(plan("pro", 4, 8, 64), 2);
  // Both strips began at index 1 with the same plan and get the same new one, so only the new
  // index, 2 or 0, can set their directions apart.
  back.setPlan(plan("pro", 4, 8, 64), 0);
  EXPECT_EQ(forward.direction(), 1);
  EXPECT_EQ(back.direction(), -1);
  // The cells are numbered from the left: 0 is the processor (2 to 4), 1 the memory (8 in both
  // plans).
  EXPECT_TRUE(forward.sliding(0));
  EXPECT_FALSE(forward.sliding(1));
  EXPECT_TRUE(forward.iconSliding());
  frames_.step(milliseconds(0));
  frames_.step(milliseconds(50));
  test::settle(window_);
  const auto moving = test::saveScreenshot(window_, "spec_strip_sliding");
  const auto forwardMoving = pixelsOf(moving, forward, window_);
  const auto backMoving = pixelsOf(moving, back, window_);
  const int width = forward.get_allocated_width();
  // 64 of the width is no part of the three cells: (420 - 64) / 3 rounds down to 118.
  const int cell = (width - 64) / 3;

  // The memory cell is the same pixels as before; the processor cell is not.
  const auto cellPixels = [&](const std::vector<test::Rgb>& all, int index) {
    std::vector<test::Rgb> cellOnly;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const int column = static_cast<int>(i % width);
      // Two pixels at each edge are left out, so that a neighbour's moving value or the rounding
      // of the cell width cannot spoil the comparison. For cell 1 this keeps columns 121 to 233.
      if (column > index * cell + 2 && column < (index + 1) * cell - 2) cellOnly.push_back(all[i]);
    }
    return cellOnly;
  };
  EXPECT_EQ(cellPixels(forwardMoving, 1), cellPixels(forwardRest, 1));
  EXPECT_NE(cellPixels(forwardMoving, 0), cellPixels(forwardRest, 0));

  // Towards a larger index the new value comes up from below; towards a smaller one down from above.
  const double forwardInk = inkRow(forwardMoving, forwardRest, width, cell);
  const double backInk = inkRow(backMoving, backRest, width, cell);
  // Rules out the -1 of a cell without changes, which would make the comparison below meaningless.
  ASSERT_GE(forwardInk, 0);
  ASSERT_GE(backInk, 0);
  // The old value's vacated pixels count as changed too, but both strips start from the same
  // picture, so a gap of more than two rows comes from the direction of the slide.
  EXPECT_GT(forwardInk, backInk + 2) << forwardInk << " vs " << backInk;

  // 290 ms in all since the slide began, by which time it must be over.
  frames_.step(milliseconds(240));
  EXPECT_FALSE(forward.sliding(0));
  EXPECT_FALSE(forward.iconSliding());
}

// Until the plan tabs place them: every emblem, sheets of one to four plans with the strip inside, and a narrow
// one without the strip's icon, in both palettes.
class SheetDemo : public Gtk::Overlay {
 public:
  // The sheet's own measure is 0 by 0, so the size comes from the size request below. Its paint
  // callback keeps a pointer to this object and reads tabHeight_ from it at each draw.
  SheetDemo(int count, double position, int width, const models::Plan& shown)
      : tabHeight_(store::planTabHeight(textScale())),
        sheet_([](int& w, int& h) { w = 0, h = 0; },
               [this, count, position](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
                 // The colours are fetched at each draw, not kept from construction, so a palette
                 // switch shows at the next repaint.
                 TabSheetPainter{.count = count,
                                 .position = position,
                                 .tabHeight = tabHeight_,
                                 .border = AppColors::border(),
                                 .chip = AppColors::surface3(),
                                 .page = AppColors::bg()}
                     .paint(canvas, w, h);
               },
               10),
        strip_(shown, static_cast<int>(position)) {
    // The 28 is 14 above the strip, as its top margin sets, and 14 below.
    set_size_request(width, static_cast<int>(tabHeight_) + SpecStrip::kHeight + 28);
    set_halign(Gtk::ALIGN_START);
    // Leaves room for the outline, which reaches 9.5 to the left of the box and would be cut off
    // at the window's edge.
    set_margin_start(12);
    add(sheet_);
    strip_.set_valign(Gtk::ALIGN_START);
    strip_.set_margin_top(static_cast<int>(tabHeight_) + 14);
    strip_.set_margin_start(16);
    strip_.set_margin_end(16);
    add_overlay(strip_);
  }

 private:
  double tabHeight_;
  PaintedBox sheet_;
  SpecStrip strip_;
};

TEST_F(StoreWindowTest, TheDrawingsTogetherInBothPalettes) {
  auto emblems = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  emblems->set_margin_start(12);
  emblems->set_margin_top(8);
  for (const char* kind : {"new_user", "limited", "bonus", "promo", "flash_sale"}) {
    emblems->pack_start(*Gtk::make_managed<OfferEmblem>(kind, kind), Gtk::PACK_SHRINK);
  }
  place(std::move(emblems));
  const models::Plan plans[] = {plan("lite", 2, 4, 32), plan("standard", 4, 8, 64), plan("pro", 8, 16, 128),
                                plan("gaming", 8, 16, 256)};
  for (int count = 1; count <= 4; ++count) {
    // Sheets of one to three plans have their last tab selected; between two tabs, at 2.5, the
    // strip gets the whole index 2.
    const double position = count == 4 ? 2.5 : count - 1;  // four plans caught between two tabs
    place(std::make_unique<SheetDemo>(count, position, 560, plans[count - 1]));
  }
  // Less the two margins of 16 the strip is 248 wide, under the 300 it needs to show its icon; in
  // the sheets above it has 528.
  place(std::make_unique<SheetDemo>(2, 1, 280, plans[0]));
  window_.set_default_size(620, 760);
  test::showAndWaitForDraw(window_);
  for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    // Set before the settle, so that the picture shows the window redrawn in this palette.
    usePalette(*palette);
    const Color bg = palette->bg;
    test::settle(window_);
    const auto picture =
        test::saveScreenshot(window_, palette == &AppPalette::dark() ? "store_drawings_dark" : "store_drawings_light");
    // The first sheet's left side, 9.5 out from its box, in the palette's border colour.
    Gtk::Widget& first = *column_.get_children()[1];
    int x = 0, y = 0;
    // Child 0 is the row of emblems, so child 1 is the sheet with one tab. The column of pixels
    // from -10 to -9 is the one that a line centred on -9.5 fills.
    first.translate_coordinates(window_, -10, 60, x, y);
    const test::Rgb side = test::pixelAt(picture, x, y);
    const auto channel = [](double v) { return static_cast<int>(v * 255 + 0.5); };
    const Color border = palette->border;
    // The border colour may be translucent, so the screen shows it mixed with the ground. With a
    // ground of 0.1, a border of 1 and an alpha of 0.1, the channel is 0.1 + 0.9 × 0.1 = 0.19, or
    // 48 of 255.
    const Color shown = {bg.red + (border.red - bg.red) * border.alpha,
                         bg.green + (border.green - bg.green) * border.alpha,
                         bg.blue + (border.blue - bg.blue) * border.alpha, 1};
    EXPECT_NEAR(side.r, channel(shown.red), 3);
    EXPECT_NEAR(side.g, channel(shown.green), 3);
    EXPECT_NEAR(side.b, channel(shown.blue), 3);
  }
}

}  // namespace
}  // namespace zelvo::ui
