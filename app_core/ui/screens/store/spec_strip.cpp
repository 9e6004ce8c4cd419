/*
 * Draws a strip of three labelled plan values, with the plan's icon in a circle at the right end
 * when the width allows. Setting another plan marks which values changed, keeps the old ones as
 * leaving, and restarts one shared animation; each of its ticks queues a redraw. Painting reads
 * that animation's progress once and slides old content out and new content in, while unchanged
 * cells stay still. All slides share one direction, derived from the old and new plan index.
 */
#include "ui/screens/store/spec_strip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/animation/animation_controller.h"
#include "core/store/spec_strip_rules.h"
#include "core/store/tab_sheet_shape.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/duo_icons.h"
#include "core/theme/phone_signs.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/icon_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr double kCircle = 48;
constexpr double kCircleGap = 16;
constexpr double kIconSize = 24;
constexpr double kDividerInset = 6;

theme::TextStyle valueStyle() { return AppText::bodyFace(600, 18, 24, {.tabular = true}); }
theme::TextStyle labelStyle() { return AppText::bodyFace(400, 13.5, 18, {.color = AppColors::textSecondary()}); }

// The plan's icon in its filled form.
const IconSpec* filledIcon(const models::Plan& plan) {
  const IconSpec& icon = theme::planIcon(plan);
  const IconSpec* filled = DuoIcons::forPlan(icon);
  // Falls back to the plain icon when no filled form exists, so the result is never null. The
  // strip keeps this pointer between paints, so the spec must outlive it.
  return filled ? filled : &icon;
}

// Paints what `paint` draws at the given opacity.
template <class Paint>
void withOpacity(cairo_t* cr, double opacity, Paint paint) {
  if (opacity <= 0) return;
  if (opacity >= 1) {
    paint();
    return;
  }
  // The group flattens the drawing first, so overlapping parts fade as one picture instead of
  // showing through each other. Full opacity skips this extra surface.
  cairo_push_group(cr);
  paint();
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacity);
}

}  // namespace

// The painter captures `this` while the base is built, before `plan_` and the other members exist,
// so it may only run once construction is done. The requested width of 0 lets the strip take
// whatever it is given.
SpecStrip::SpecStrip(models::Plan plan, int index)
    : PaintedBox([](int& w, int& h) { w = 0, h = kHeight; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   paintStrip(canvas, width, height);
                 }),
      plan_(std::move(plan)),
      index_(index) {
  set_name("store-spec-strip");
  const auto cells = store::specCells(plan_);
  for (std::size_t i = 0; i < cells.size(); ++i) values_[i].shown = cells[i].value;
  icon_.shown = filledIcon(plan_);
  swap_ = makeAnimation(*this, {.duration = store::swapOf(false)});
  swapWatch_ = swap_->onValue([this] { queue_draw(); });
}

SpecStrip::~SpecStrip() = default;

void SpecStrip::setPlan(models::Plan plan, int index) {
  // Must run before `index_` is overwritten, since it compares the old index with the new one.
  direction_ = store::specStripDirection(direction_, index_, index);
  index_ = index;
  const auto cells = store::specCells(plan);
  bool any = false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Swap<std::string>& value = values_[i];
    value.changing = cells[i].value != value.shown;
    // During a running slide, `shown` is already the incoming value, so a second change makes that
    // one leave and drops the older leaving value.
    if (value.changing) value.leaving = std::exchange(value.shown, cells[i].value);
    any = any || value.changing;
  }
  // Compares with the old plan, so it has to come before `plan_` is replaced.
  icon_.changing = plan.id != plan_.id;
  if (icon_.changing) icon_.leaving = std::exchange(icon_.shown, filledIcon(plan));
  plan_ = std::move(plan);
  if (any || icon_.changing) {
    // Set before every run, so a change in the reduced motion setting takes effect at the next
    // swap.
    swap_->setDuration(store::swapOf(reducedMotion()));
    swap_->forward(0.0);
  }
  queue_draw();
}

double SpecStrip::progress() const { return swap_->value(); }

bool SpecStrip::sliding(int cell) const { return cell >= 0 && cell < 3 && values_[cell].changing && progress() < 1; }

bool SpecStrip::iconSliding() const { return icon_.changing && progress() < 1; }

void SpecStrip::paintStrip(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const bool withIcon = store::specStripShowsIcon(width);
  // With the icon, a width of 364 leaves 364 - 48 - 16 = 300, so cells are 100 wide, dividers
  // stand at 100 and 200, and the circle starts at 316.
  const double cellsWidth = withIcon ? width - kCircle - kCircleGap : width;
  const double cellWidth = cellsWidth / 3;
  const double t = progress();
  for (int cell = 0; cell < 3; ++cell) {
    const double left = cell * cellWidth;
    if (cell > 0) {
      cairo_rectangle(cr, std::round(left), kDividerInset, 1, height - 2 * kDividerInset);
      setSourceColor(cr, AppColors::divider());
      cairo_fill(cr);
    }
    paintCell(cr, cell, left, cellWidth, height, t);
  }
  if (withIcon) paintIcon(canvas, width - kCircle, (height - kCircle) / 2, t);
}

void SpecStrip::paintCell(cairo_t* cr, int cell, double left, double width, double height, double t) {
  static constexpr const char* kLabels[] = {"Processor", "Memory", "Storage"};
  // Leaves 4 on each side of the text, so a cell of 100 gives it 92; the floor keeps very narrow
  // cells from going negative.
  const double inner = std::max(width - 8, 0.0);
  const auto label = lineLayout(*this, kLabels[cell], labelStyle());
  const auto value = [&](const std::string& text) { return lineLayout(*this, text, valueStyle()); };
  const auto shown = value(values_[cell].shown);
  const double valueHeight = layoutHeight(shown);
  // Centres value and label as one block. The leaving value uses the same top, and offsets are
  // fractions of the value's height.
  const double top = (height - valueHeight - layoutHeight(label)) / 2;

  cairo_save(cr);
  cairo_translate(cr, left + (width - inner) / 2, 0);
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, inner, height);
  cairo_clip(cr);
  const Swap<std::string>& swap = values_[cell];
  if (swap.changing && t < 1) {
    const auto leaving = value(swap.leaving);
    const store::SlideFrame out = store::slideOut(t, direction_, store::kSpecValueSlide);
    withOpacity(cr, out.opacity, [&] { showLayoutFitted(cr, leaving, inner, top + out.offset * valueHeight); });
    const store::SlideFrame in = store::slideIn(t, direction_, store::kSpecValueSlide);
    withOpacity(cr, in.opacity, [&] { showLayoutFitted(cr, shown, inner, top + in.offset * valueHeight); });
  } else {
    showLayoutFitted(cr, shown, inner, top);
  }
  // Ends the value's clip but keeps the cell's translation, so the label is drawn in place and
  // takes no part in the slide.
  cairo_restore(cr);
  showLayoutFitted(cr, label, inner, top + valueHeight);
  cairo_restore(cr);
}

void SpecStrip::paintIcon(const Cairo::RefPtr<Cairo::Context>& canvas, double left, double top, double t) {
  cairo_t* cr = canvas->cobj();
  cairo_save(cr);
  // Drops any leftover path, which the arc would otherwise join with a line.
  cairo_new_path(cr);
  // The half pixel off the radius keeps the 1 wide stroke inside the 48 circle: 23.5 + 0.5 = 24.
  cairo_arc(cr, left + kCircle / 2, top + kCircle / 2, kCircle / 2 - 0.5, 0, 2 * std::numbers::pi);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  // Keeps the circle's path for the clip below, which cuts the sliding icons off at the ring.
  cairo_stroke_preserve(cr);
  cairo_clip(cr);
  const double inset = (kCircle - kIconSize) / 2;
  const auto paint = [&](const IconSpec* spec, double offset) {
    canvas->save();
    canvas->translate(left + inset, top + inset + offset * kIconSize);
    paintIconSpec(canvas, *spec, AppColors::accent(), AppColors::bg(), kIconSize, spec->strokeWidth);
    canvas->restore();
  };
  if (icon_.changing && t < 1) {
    const store::SlideFrame out = store::slideOut(t, direction_, store::kSpecIconSlide);
    withOpacity(cr, out.opacity, [&] { paint(icon_.leaving, out.offset); });
    const store::SlideFrame in = store::slideIn(t, direction_, store::kSpecIconSlide);
    withOpacity(cr, in.opacity, [&] { paint(icon_.shown, in.offset); });
  } else {
    paint(icon_.shown, 0);
  }
  cairo_restore(cr);
}

}  // namespace zelvo::ui
