/*
 * Draws the parts of a provisioning checklist: a line per step with a marker and a label, and the
 * mark shown on failure. StepLine picks its marker from the step's state: a CheckDisc when done, a
 * spinner when current, an outlined circle when pending. The markers share CheckDisc::kSize, which
 * keeps the labels of successive lines aligned. A CheckDisc can animate in; its painter reads the
 * animation's value at each draw, and value changes request the redraw.
 */
#include "ui/screens/provisioning/provisioning_pieces.h"

#include <chrono>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/runtime/animation.h"
#include "ui/theme/icon_painter.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// The radius is reduced by half the stroke, because cairo centers a stroke on its path. The outer
// edge thus lands exactly on kSize / 2 and is not cut off at the box's border.
std::unique_ptr<Gtk::Widget> pendingCircle() {
  return std::make_unique<PaintedBox>([](int& w, int& h) { w = h = CheckDisc::kSize; },
                                      [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                                        cairo_t* cr = canvas->cobj();
                                        const double stroke = 1.5;
                                        cairo_arc(cr, width / 2, height / 2, CheckDisc::kSize / 2.0 - stroke / 2, 0,
                                                  2 * G_PI);
                                        setSourceColor(cr, AppColors::palette().borderStrong);
                                        cairo_set_line_width(cr, stroke);
                                        cairo_stroke(cr);
                                      });
}

}  // namespace

// The painter captures `this` while the base is still being built. That works because it runs at
// draw time, when the constructor body has set pop_, which scale() dereferences.
CheckDisc::CheckDisc(bool popIn)
    : PaintedBox([](int& w, int& h) { w = h = kSize; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   cairo_save(cr);
                   // The origin moves to the center before scaling, so the disc and its check grow
                   // from the middle.
                   cairo_translate(cr, width / 2, height / 2);
                   const double grown = scale();
                   cairo_scale(cr, grown, grown);
                   cairo_arc(cr, 0, 0, kSize / 2.0, 0, 2 * G_PI);
                   setSourceColor(cr, AppColors::online());
                   cairo_fill(cr);
                   // The check: an 11 by 11 drawing on a 24-unit grid.
                   const double unit = 11.0 / 24.0;
                   // The shift comes before the grid scale, so it is in pixels and centers the
                   // 11-wide drawing. The first point (5, 12.5) lands near (-3.2, 0.2), and the
                   // 3.4 line becomes about 1.6 thick.
                   cairo_translate(cr, -5.5, -5.5);
                   cairo_scale(cr, unit, unit);
                   cairo_move_to(cr, 5, 12.5);
                   cairo_line_to(cr, 10, 17.5);
                   cairo_line_to(cr, 19.5, 8);
                   cairo_set_line_width(cr, 3.4);
                   cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                   cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                   setSourceColor(cr, AppColors::bg());
                   cairo_stroke(cr);
                   cairo_restore(cr);
                 }),
      popIn_(popIn) {
  // A disc that does not pop in starts at the end value 1 and is drawn finished. One that does
  // waits at 0 until on_map starts it.
  pop_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(200), .value = popIn ? 0.0 : 1.0});
  popConnection_ = pop_->onValue([this] { queue_draw(); });
}

double CheckDisc::scale() const { return provisioning::checkDiscScale(pop_->value()); }

// Starting here lets the animation begin when the disc appears, not when it is built. Clearing
// popIn_ first means that hiding and showing the disc again does not replay it.
void CheckDisc::on_map() {
  PaintedBox::on_map();
  if (popIn_) {
    popIn_ = false;
    pop_->forward();
  }
}

StepLine::StepLine(const std::string& label, provisioning::StepState state, bool popIn)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), state_(state), label_(label) {
  using provisioning::StepState;
  // Each state must set marker_, since it is dereferenced right after the switch. `popIn` matters
  // for a done step alone.
  switch (state) {
    case StepState::done:
      marker_ = std::make_unique<CheckDisc>(popIn);
      break;
    case StepState::current:
      marker_ = std::make_unique<Spinner>(
          Spinner::Options{.size = CheckDisc::kSize, .color = AppColors::accent().withAlpha(0.349), .strokeWidth = 2});
      break;
    case StepState::pending:
      marker_ = pendingCircle();
      break;
  }
  marker_->set_valign(Gtk::ALIGN_CENTER);
  const theme::Color ink = state == StepState::done      ? AppColors::textSecondary()
                           : state == StepState::current ? AppColors::textPrimary()
                                                         : AppColors::textMuted();
  applyTextStyle(label_, AppText::bodyFace(state == StepState::current ? 600 : 500, 14, 20, {.color = ink}));
  label_.set_xalign(0);
  pack_start(*marker_, Gtk::PACK_SHRINK);
  pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

std::unique_ptr<Gtk::Widget> makeFailureMark() {
  auto mark = std::make_unique<PaintedBox>(
      [](int& w, int& h) { w = h = 62; },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        cairo_t* cr = canvas->cobj();
        const double side = 62, radius = 18;
        const double x = (width - side) / 2, y = (height - side) / 2;
        // Starts a fresh path so that no line leads in from an earlier point. The four arcs run
        // clockwise from the top right corner, and cairo joins them with the straight sides.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + side - radius, y + radius, radius, -G_PI / 2, 0);
        cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, G_PI / 2);
        cairo_arc(cr, x + radius, y + side - radius, radius, G_PI / 2, G_PI);
        cairo_arc(cr, x + radius, y + radius, radius, G_PI, 3 * G_PI / 2);
        cairo_close_path(cr);
        setSourceColor(cr, AppColors::error().withAlpha(0.12));
        cairo_fill(cr);
        canvas->save();
        // Centers the 26-wide icon: in a 62-wide box it starts at (62 - 26) / 2 = 18.
        canvas->translate((width - 26) / 2, (height - 26) / 2);
        paintIconSpec(canvas, icons::warningMark, AppColors::error(), std::nullopt, 26, icons::warningMark.strokeWidth);
        canvas->restore();
      });
  mark->set_halign(Gtk::ALIGN_CENTER);
  return mark;
}

}  // namespace zelvo::ui
