#include "ui/widgets/device_artwork/mock_android_home.h"

#include "core/artwork/artwork_look.h"
#include "core/artwork/home_screen_layout.h"
#include "core/theme/app_text.h"
#include "ui/widgets/device_artwork/artwork_painter.h"
#include "ui/widgets/device_artwork/artwork_text.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

using namespace artwork;

namespace {

// The content is white at varying opacity, so the background gradient shows through the icons and
// dock.
theme::Color white(double opacity) { return theme::Color::fromArgb(0xFFFFFFFF).withAlpha(opacity); }

void fillBox(cairo_t* cr, const Box& box, double radius, theme::Color color) {
  roundedRectangle(cr, box.x, box.y, box.width, box.height, radius);
  setSourceColor(cr, color);
  cairo_fill(cr);
}

}  // namespace

// Asks for no size of its own and fills whatever it is given. The strings are read at each paint,
// not copied into the closure.
MockAndroidHome::MockAndroidHome(std::string clock, std::string date)
    : PaintedBox([](int& w, int& h) { w = h = 0; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   paint(canvas->cobj(), width, height, clock_, date_);
                 }),
      clock_(std::move(clock)),
      date_(std::move(date)) {}

void MockAndroidHome::paint(cairo_t* cr, double width, double height, const std::string& clock,
                            const std::string& date) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  // Content too large for a small box is cut at its edge instead of spilling over its
  // surroundings.
  cairo_clip(cr);
  fillAligned(cr, fallbackGlass(), 0, 0, width, height);
  const auto layout = homeScreenLayout(width, height);

  auto status = drawnLine(cr, clock,
                          theme::AppText::bodyFace(600, kHomeStatusSize, 1, {.color = white(0.9), .tabular = true}));
  // Centres the line in the status bar by its measured height; a bar 20 high with text 14 high
  // puts it 3 below the bar's top.
  showLine(cr, status.get(), layout.statusBar.x,
           layout.statusBar.y + (layout.statusBar.height - sizeOf(status.get()).height) / 2);
  const auto& battery = layout.battery;
  // The half-unit inset keeps the one-unit outline within the battery's box.
  roundedRectangle(cr, battery.x + 0.5, battery.y + 0.5, battery.width - 1, battery.height - 1, 1.5);
  setSourceColor(cr, white(0.5));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  auto bigClockStyle = theme::AppText::bodyFace(300, kHomeClockSize, 1,
                                                {.color = white(1), .letterSpacing = kHomeClockSpacing, .tabular = true});
  // Also sets the weight axis of a variable font directly, to the same 300 as the face asked for
  // above.
  bigClockStyle.variations = {{"wght", 300}};
  auto bigClock = drawnLine(cr, clock, bigClockStyle);
  showLineCentred(cr, bigClock.get(), 0, width, layout.bigClockTop);
  auto dateLine = drawnLine(
      cr, date, theme::AppText::bodyXs().withSize(kHomeDateSize).withLineHeight(kHomeDateSize).withColor(white(0.75)));
  // The date hangs below the large clock's measured height, so that line must be laid out first.
  showLineCentred(cr, dateLine.get(), 0, width,
                  layout.bigClockTop + sizeOf(bigClock.get()).height + layout.dateGap);

  for (const auto& app : layout.apps) {
    fillBox(cr, app.icon, kHomeAppRadius, white(0.16));
    fillBox(cr, app.label, kHomeLabelRadius, white(0.28));
  }
  fillBox(cr, layout.dock, kHomeDockRadius, white(0.14));
  for (const auto& icon : layout.dockIcons) fillBox(cr, icon, kHomeDockIconRadius, white(0.2));
  cairo_restore(cr);
}

}  // namespace zelvo::ui
