/*
 * Draws small status and choice widgets with cairo. Except for the shimmer, they hand their
 * PaintedBox base a measuring closure and a painting closure. Most of these closures read the
 * widget's fields at the time of the call, so a setter stores the new state and asks for a redraw.
 * Where something moves, the widget owns an animation controller: its `onValue` callback requests
 * the paint, and the painter reads the controller's current value. Base classes are built before
 * members, so the closures and the controllers they use are ready only once the constructor has
 * finished.
 */
#include "ui/widgets/indicators.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/animation/curves.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/kit_look.h"
#include "core/theme/phone_signs.h"
#include "core/theme/press_look.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using namespace std::chrono_literals;

namespace {

constexpr double kIndicatorTurn = 2 * M_PI;
// Cairo measures angles from three o'clock, and they grow clockwise because y points down; a
// quarter turn back is therefore twelve o'clock.
constexpr double kTop = -M_PI / 2;

// `x` and `y` are the top left corner of the disc's square, not its centre. `opacity` dims glow
// and disc together: at 0.3 the glow's alpha is 0.55 * 0.3 = 0.165.
void paintDot(cairo_t* cr, double x, double y, double size, theme::Color color, double opacity) {
  if (theme::statusDotGlows(color, AppColors::palette())) {
    // The glow goes first so that the disc covers its middle. Its blur grows with the dot, 8.8 for
    // a size of 8, and so reaches beyond the dot's own square.
    ShadowPainter::shared().paint(cr, x, y, size, size, size / 2,
                                  {{.color = color.withAlpha(0.55 * opacity), .blurRadius = 1.1 * size}});
  }
  setSourceColor(cr, color.withAlphaScaled(opacity));
  cairo_arc(cr, x + size / 2, y + size / 2, size / 2, 0, kIndicatorTurn);
  cairo_fill(cr);
}

// A ring of `size` inset by half the stroke, with an arc from `start` over `sweep` radians.
void paintRing(cairo_t* cr, double size, double stroke, std::optional<theme::Color> track, theme::Color color,
               double start, double sweep) {
  // Cairo centres a stroke on its path. With size 20 and stroke 2 the radius is 9, so the ink
  // covers 8 to 10 and ends exactly at the box's edge.
  const double radius = (size - stroke) / 2;
  cairo_set_line_width(cr, stroke);
  // Round caps add half a stroke beyond both ends, so an arc looks slightly longer than its sweep.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (track) {
    setSourceColor(cr, *track);
    cairo_arc(cr, size / 2, size / 2, radius, 0, kIndicatorTurn);
    cairo_stroke(cr);
  }
  // Without a sweep only the track shows; a round-capped empty arc could still leave a dot. A
  // negative sweep must not get through either, because cairo raises an end angle below the start
  // by full turns and would draw the rest of the circle.
  if (sweep > 0) {
    setSourceColor(cr, color);
    cairo_arc(cr, size / 2, size / 2, radius, start, start + sweep);
    cairo_stroke(cr);
  }
}

// The controller comes back already repeating. Callers read its value as a fraction of a full turn
// and have to connect `onValue` themselves to get repaints.
std::unique_ptr<animation::AnimationController> turning(Gtk::Widget& widget, std::chrono::milliseconds period,
                                                        bool ambient = false) {
  auto controller =
      ambient ? makeAmbientAnimation(widget, {.duration = period}) : makeAnimation(widget, {.duration = period});
  controller->repeat();
  return controller;
}

}  // namespace

// ---- Spinner

Spinner::Spinner(Options options)
    : PaintedBox([this](int& w, int& h) { w = h = options_.size; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   const double size = options_.size;
                   cairo_save(cr);
                   // Centres the square in the allocation and keeps one pixel free on every side:
                   // at size 22 in a 30 pixel width the ring starts at 5 and, being 20 wide, ends
                   // at 25.
                   cairo_translate(cr, (width - size) / 2 + 1, (height - size) / 2 + 1);
                   const auto colour = color();
                   // A turn value of 0.25 adds a quarter circle to the top, so the arc then starts
                   // at three o'clock.
                   paintRing(cr, size - 2, options_.strokeWidth, options_.trackColor.value_or(colour.withAlpha(0.3)),
                             colour, kTop + turn_->value() * kIndicatorTurn, M_PI / 2);
                   cairo_restore(cr);
                 }),
      options_(std::move(options)) {
  // The painter uses `turn_` without a null check, so the controller has to exist before the first
  // draw.
  turn_ = turning(*this, 900ms);
  turnConnection_ = turn_->onValue([this] { queue_draw(); });
}

// Resolved at every call rather than stored, so a spinner without a colour of its own paints in
// whatever the accent is at that moment.
theme::Color Spinner::color() const { return options_.color.value_or(AppColors::accent()); }

// The painter goes on reading the stopped controller's value, which keeps the arc on screen. The
// class has no call to start it again.
void Spinner::hold() { turn_->stop(); }

bool Spinner::isTurning() const { return turn_->isAnimating(); }

// ---- StatusDot

StatusDot::StatusDot(Options options)
    : PaintedBox([this](int& w, int& h) { w = h = options_.size; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   const double size = options_.size;
                   // The glow needs room around the dot, so the base also gets twice the blur
                   // radius, rounded up: 17.6 becomes 18 for size 8. That argument reads the
                   // parameter `options`, because `options_` is not built yet at that point.
                   paintDot(canvas->cobj(), (width - size) / 2, (height - size) / 2, size, options_.color, opacity());
                 },
                 static_cast<int>(std::ceil(options.size * 1.1 * 2))),
      options_(std::move(options)) {
  if (options_.pulse) setPulse(true);
}

void StatusDot::setColor(theme::Color color) {
  options_.color = color;
  queue_draw();
}

bool StatusDot::isPulsing() const { return pulse_ && pulse_->isAnimating(); }

void StatusDot::setPulse(bool pulse) {
  options_.pulse = pulse;
  // A pulse may be stopped while the dot is half faded. From then on `opacity()` returns 1, and
  // the explicit redraw brings the full disc back.
  if (!pulse || reducedMotion()) {
    if (pulse_) pulse_->stop();
    queue_draw();
    return;
  }
  // A repeated request leaves the running pulse alone instead of starting it over.
  if (isPulsing()) return;
  if (!pulse_) {
    // The period is taken at the first pulse.
    pulse_ = makeAmbientAnimation(*this, {.duration = options_.period});
    pulseConnection_ = pulse_->onValue([this] { queue_draw(); });
  }
  pulse_->repeat(std::nullopt, std::nullopt, true);
}

// The curve's 0, 0.5 and 1 give opacities of 1, 0.65 and 0.3. A dot that is not pulsing skips the
// controller, which may not exist.
double StatusDot::opacity() const {
  if (!isPulsing()) return 1.0;
  return 1.0 - 0.7 * pulse_->curved(animation::Curves::easeInOut());
}

// ---- BusyBar

BusyBar::BusyBar(int height, std::optional<theme::Color> color)
    : PaintedBox([height](int& w, int& h) { w = 1, h = height; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   const theme::Color ink = this->color();
                   // Read once, so the whole paint works with one position. No phase means a
                   // steady bar in the full colour.
                   const std::optional<double> at = phase();
                   if (!at) {
                     setSourceColor(cr, ink);
                     cairo_rectangle(cr, 0, 0, width, height);
                     cairo_fill(cr);
                     return;
                   }
                   setSourceColor(cr, ink.withAlphaScaled(0.25));
                   cairo_rectangle(cr, 0, 0, width, height);
                   cairo_fill(cr);
                   // A segment of 40 % of the width enters at the left and leaves at the right.
                   const double segment = 0.4 * width;
                   // With a width of 100 the segment is 40 and `left` runs from -40 to 100;
                   // halfway it is 30, so 30 to 70 is lit.
                   const double left = -segment + *at * (width + segment);
                   setSourceColor(cr, ink);
                   // Both ends are cut to the bar. At a phase of 0.1 and a width of 100, `left` is
                   // -26 and the right end 14, so the rectangle covers 0 to 14. At 0 and at 1 its
                   // width is zero, never negative.
                   cairo_rectangle(cr, std::max(left, 0.0), 0, std::min(left + segment, width) - std::max(left, 0.0),
                                   height);
                   cairo_fill(cr);
                 }),
      color_(color) {
  // The measured width is just 1 pixel; expanding is what makes the bar fill its row.
  set_hexpand(true);
}

theme::Color BusyBar::color() const { return color_.value_or(AppColors::accent()); }

// The phase is eased, so it is not proportional to the time passed. It is none before the first
// run and after a stop.
std::optional<double> BusyBar::phase() const {
  if (!slide_ || !slide_->isAnimating()) return std::nullopt;
  return slide_->curved(animation::Curves::easeInOut());
}

// The controller is made at the first mapping with motion allowed and then kept; unmapping stops
// it and the next mapping starts it again. With reduced motion it is not started, so `phase()`
// stays none and the bar is painted steady.
void BusyBar::on_map() {
  PaintedBox::on_map();
  if (reducedMotion()) return;
  if (!slide_) {
    slide_ = makeAnimation(*this, {.duration = 1200ms});
    slideConnection_ = slide_->onValue([this] { queue_draw(); });
  }
  slide_->repeat();
}

void BusyBar::on_unmap() {
  // Hidden, it costs no frames.
  if (slide_) slide_->stop();
  PaintedBox::on_unmap();
}

// ---- SkeletonBlock

SkeletonBlock::SkeletonBlock(std::optional<int> width, int height, double radius)
    : PaintedBox([width, height](int& w, int& h) { w = width.value_or(0), h = height; },
                 [radius](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
                   setSourceColor(canvas->cobj(), AppColors::surface2());
                   roundedRectangle(canvas->cobj(), 0, 0, w, h, radius);
                   canvas->fill();
                 }) {
  // Without a width the block measures 0 and gets its size from expanding alone.
  if (!width) set_hexpand(true);
}

// ---- Shimmer

Shimmer::Shimmer(Gtk::Widget& child) : child_(child) {
  // An event box with a visible window paints its own background, which would become part of the
  // shape that `on_draw` uses as a mask.
  set_visible_window(false);
  add(child_);
  child_.show();
  sweep_ = makeAnimation(*this, {.duration = 1600ms});
  sweep_->repeat();
  sweepConnection_ = sweep_->onValue([this] { queue_draw(); });
}

Shimmer::~Shimmer() {
  // The child belongs to someone else, so it is taken out before the container goes. It may have
  // been moved to another parent meanwhile, hence the check. It must outlive this widget, since it
  // is asked for its parent here.
  if (child_.get_parent() == this) remove();
}

bool Shimmer::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (reducedMotion()) return Gtk::EventBox::on_draw(canvas);
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  // The child is drawn into an off-screen group instead of the window. Only the group's alpha is
  // used later, so the child's own colours do not show.
  cairo_push_group(cr);
  Gtk::EventBox::on_draw(canvas);
  cairo_pattern_t* shape = cairo_pop_group(cr);
  // Axis: −1 is the left edge, +1 the right; the band is one unit (half the width) wide.
  const double centre = theme::shimmerCentre(sweep_->value());
  // Converts the axis to pixels: at a width of 200, -1 becomes 0, 0 becomes 100 and +1 becomes
  // 200. A centre of 0 puts the band from 50 to 150.
  const auto px = [width](double axis) { return (axis + 1) / 2 * width; };
  cairo_pattern_t* band = cairo_pattern_create_linear(px(centre - 0.5), 0, px(centre + 0.5), 0);
  // Padding carries the end colours on past the band, so the rest of the child appears in the
  // plain skeleton colour.
  cairo_pattern_set_extend(band, CAIRO_EXTEND_PAD);
  for (const auto& [offset, colour] : {std::pair{0.0, AppColors::surface2()}, std::pair{0.5, AppColors::shimmer()},
                                       std::pair{1.0, AppColors::surface2()}}) {
    cairo_pattern_add_color_stop_rgba(band, offset, colour.red, colour.green, colour.blue, colour.alpha);
  }
  cairo_set_source(cr, band);
  cairo_mask(cr, shape);
  // The context keeps its own reference to the source, so both references held here are released.
  cairo_pattern_destroy(band);
  cairo_pattern_destroy(shape);
  return false;
}

// ---- SignalBars

void SignalBars::measure(const Options& options, int& width, int& height) {
  // The defaults give 4 * 3 + 3 * 1.5 = 16.5, rounded up to 17. The height is that of the last
  // bar.
  width = static_cast<int>(std::ceil(options.count * options.barWidth + (options.count - 1) * options.gap));
  height = static_cast<int>(theme::signalBarHeight(options.count - 1));
}

void SignalBars::paint(cairo_t* cr, const Options& options, double x, double bottom) {
  const auto lit = options.color.value_or(AppColors::online());
  const auto dim = options.dimColor.value_or(AppColors::textPrimary().withAlpha(0.12));
  for (int i = 0; i < options.count; ++i) {
    const double h = theme::signalBarHeight(i);
    setSourceColor(cr, theme::signalBarLit(i, options.level) ? lit : dim);
    // Bars share a bottom line and grow upwards from it. With the defaults they start at 0, 4.5, 9
    // and 13.5 from `x`.
    roundedRectangle(cr, x + i * (options.barWidth + options.gap), bottom - h, options.barWidth, h, 1);
    cairo_fill(cr);
  }
}

SignalBars::SignalBars(Options options)
    : PaintedBox([this](int& w, int& h) { measure(options_, w, h); },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
                   paint(canvas->cobj(), options_, 0, height);
                 }),
      options_(std::move(options)) {}

// ---- ChoicePill

namespace {
// Measuring and painting share this style, and the painter changes only the colour, so the label
// fits the width measured for it.
theme::TextStyle pillStyle() { return theme::AppText::bodyFace(600, 12.5, 17).withSize(13); }
constexpr double kPillPadding = 16;
constexpr double kPillBarsGap = 8;
}  // namespace

ChoicePill::ChoicePill(Options options)
    : PaintedBox(
          [this](int& w, int& h) {
            int barsW = 0, barsH = 0;
            if (options_.bars) SignalBars::measure(*options_.bars, barsW, barsH);
            const int label = layoutWidth(lineLayout(*this, options_.label, pillStyle()));
            // A 60 pixel label behind default bars needs 32 + 17 + 8 + 60 = 117. The painter must
            // use the same paddings and gap, or the label loses room.
            w = static_cast<int>(2 * kPillPadding) + (options_.bars ? barsW + static_cast<int>(kPillBarsGap) : 0) +
                label;
            h = height;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double h) {
            cairo_t* cr = canvas->cobj();
            const auto& palette = AppColors::palette();
            const double t = change_->value();
            const auto before = theme::ChipLook::decoration(previous_, palette, options_.unavailable);
            const auto after = theme::ChipLook::decoration(options_.selected, palette, options_.unavailable);
            // The old and the new look are laid over each other with opposite weights, 0.75 and
            // 0.25 when `t` is 0.25. A look without a fill, or with no weight left, is skipped.
            for (const auto& [look, weight] : {std::pair{&before, 1 - t}, std::pair{&after, t}}) {
              if (!look->fill || weight <= 0) continue;
              setSourceGradient(cr, {look->fill->top.withAlphaScaled(weight), look->fill->bottom.withAlphaScaled(weight)},
                                0, h);
              roundedRectangle(cr, 0, 0, width, h, h / 2);
              cairo_fill(cr);
            }
            setSourceColor(cr, mixColor(before.border, after.border, t));
            cairo_set_line_width(cr, 1);
            // The half pixel inset lets the 1 pixel stroke fall on whole pixels inside the pill
            // instead of straddling its edge.
            roundedRectangle(cr, 0.5, 0.5, width - 1, h - 1, (h - 1) / 2);
            cairo_stroke(cr);
            double x = kPillPadding;
            if (options_.bars) {
              int barsW = 0, barsH = 0;
              SignalBars::measure(*options_.bars, barsW, barsH);
              // `paint` wants the bars' bottom: for bars 12 high in a pill of 36 that is 24, which
              // leaves 12 above and below.
              SignalBars::paint(cr, *options_.bars, x, (h + barsH) / 2);
              x += barsW + kPillBarsGap;
            }
            const auto ink = mixColor(theme::ChipLook::ink(previous_, palette, options_.unavailable),
                                      theme::ChipLook::ink(options_.selected, palette, options_.unavailable), t);
            // What remains after the bars and the right padding: 117 - 41 - 16 gives back the 60
            // measured for the label.
            auto layout = lineLayout(*this, options_.label, pillStyle().withColor(ink),
                                     static_cast<int>(width - x - kPillPadding));
            showLayout(cr, layout, x, (h - layoutHeight(layout)) / 2);
          }),
      options_(std::move(options)),
      previous_(options_.selected) {
  // Starting at 1 means the fade is already over, so a new pill shows its look without animating.
  change_ = makeAnimation(*this, {.duration = 120ms, .value = 1.0});
  changeConnection_ = change_->onValue([this] { queue_draw(); });
}

void ChoicePill::setSelected(bool selected) {
  // Setting the same state again must not replay the fade.
  if (selected == options_.selected) return;
  // The old state has to be saved before it is overwritten, since the painter blends from
  // `previous_` to `options_.selected`.
  previous_ = options_.selected;
  options_.selected = selected;
  change_->forward(0.0);
}

// ---- ChoiceRing

ChoiceRing::ChoiceRing(bool selected, int size)
    : PaintedBox([this](int& w, int& h) { w = h = size_; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   const double size = size_;
                   const double x = (width - size) / 2;
                   const double y = (height - size) / 2;
                   if (selected_) {
                     setSourceGradient(cr, AppColors::fill(AppColors::accent()), y, size);
                     cairo_arc(cr, x + size / 2, y + size / 2, size / 2, 0, kIndicatorTurn);
                     cairo_fill(cr);
                     // At size 20 the check is 11 wide and sits 4.5 in from the disc's left and
                     // top.
                     const double mark = 0.55 * size;
                     paintIconAt(canvas, icons::checkMark, AppColors::onAccent(), x + (size - mark) / 2,
                                 y + (size - mark) / 2, mark, 2.4);
                   } else {
                     setSourceColor(cr, AppColors::palette().borderStrong);
                     cairo_set_line_width(cr, 1.5);
                     // The radius is reduced by half the stroke so that the outline ends where the
                     // filled disc does: at size 20 it is 9.25, inked from 8.5 to 10.
                     cairo_arc(cr, x + size / 2, y + size / 2, (size - 1.5) / 2, 0, kIndicatorTurn);
                     cairo_stroke(cr);
                   }
                 }),
      selected_(selected),
      size_(size) {}

void ChoiceRing::setSelected(bool selected) {
  selected_ = selected;
  queue_draw();
}

// ---- MeterBar

MeterBar::MeterBar(Options options)
    : PaintedBox([this](int& w, int& h) { w = 0, h = options_.height; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   const double radius = height / 2;
                   // A clip can only be narrowed, so the saved state is what removes it again at
                   // the end.
                   cairo_save(cr);
                   roundedRectangle(cr, 0, 0, width, height, radius);
                   // The fill's rounded shape gets too narrow for its radius at small values; the
                   // clip keeps it inside the track's round ends.
                   cairo_clip(cr);
                   setSourceColor(cr, AppColors::track());
                   cairo_paint(cr);
                   // A value of 0.4 on a 200 pixel bar fills 80 pixels.
                   const double fill = theme::meterFraction(options_.value) * width;
                   if (fill > 0) {
                     const auto base = mixColor(from_, color(),
                                                recolour_->curved(animation::Curves::easeOutCubic()));
                     // The gradient spans the filled part, not the whole bar, so the lighter end
                     // sits at the tip of the fill at every value.
                     cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, fill, 0);
                     const auto right = AppColors::lift(base, 0.22);
                     cairo_pattern_add_color_stop_rgba(gradient, 0, base.red, base.green, base.blue, base.alpha);
                     cairo_pattern_add_color_stop_rgba(gradient, 1, right.red, right.green, right.blue, right.alpha);
                     cairo_set_source(cr, gradient);
                     roundedRectangle(cr, 0, 0, fill, height, radius);
                     cairo_fill(cr);
                     cairo_pattern_destroy(gradient);
                   }
                   cairo_restore(cr);
                 }),
      options_(std::move(options)),
      from_(color()) {
  set_hexpand(true);
  // A value of 1 shows the current colour from the first paint. `from_` is initialised through
  // `color()`, which reads `options_`, so `options_` must stay declared before it.
  recolour_ = makeAnimation(*this, {.duration = 200ms, .value = 1.0});
  recolourConnection_ = recolour_->onValue([this] { queue_draw(); });
}

theme::Color MeterBar::color() const { return options_.color.value_or(AppColors::accent()); }

void MeterBar::setValue(double value) {
  options_.value = value;  // the width follows at once
  queue_draw();
}

void MeterBar::setColor(std::optional<theme::Color> colour) {
  // Takes the blend now on screen as the new start, so a change during a running one does not
  // jump: halfway from red to green, the next change starts from that mix. This must come before
  // `options_.color` is replaced and the controller is set back, as both go into the blend.
  from_ = mixColor(from_, color(), recolour_->curved(animation::Curves::easeOutCubic()));
  options_.color = colour;
  recolour_->forward(0.0);
}

// ---- PhoneConditionIndicator

namespace {
constexpr double kConditionBox = 9;
}  // namespace

void paintConditionMark(cairo_t* cr, const theme::ConditionMark& mark, double x, double y, double turn) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Only rings that spin use this angle; a dot or a filling ring ignores `turn`.
  const double angle = kTop + turn * kIndicatorTurn;
  switch (mark.kind) {
    case theme::ConditionMark::Kind::dot:
      // A 7 pixel disc at offset 1 leaves one pixel free all round in the 9 pixel box.
      paintDot(cr, 1, 1, 7, mark.color, 1);
      break;
    case theme::ConditionMark::Kind::progressRing:
      // A filling ring grows clockwise from the top, a fraction of 0.25 reaching three o'clock. If
      // the mark spins, its fraction is ignored and a quarter arc goes round on the same track.
      paintRing(cr, kConditionBox, mark.strokeWidth, AppColors::track(), mark.color, mark.spins ? angle : kTop,
                mark.spins ? M_PI / 2 : mark.fraction * kIndicatorTurn);
      break;
    case theme::ConditionMark::Kind::spinningRing:
      paintRing(cr, kConditionBox, mark.strokeWidth, std::nullopt, mark.color, angle, M_PI / 2);
      break;
  }
  cairo_restore(cr);
}

PhoneConditionIndicator::PhoneConditionIndicator(models::CloudPhone phone, const Clock& clock)
    : PaintedBox([](int& w, int& h) { w = h = static_cast<int>(kConditionBox); },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   // The mark is worked out anew at every draw, because it depends on the clock as
                   // well as on the phone. The clock is held by reference and must outlive the
                   // widget.
                   const auto mark = theme::conditionMarkOf(phone_, AppColors::palette(), clock_.now());
                   paintConditionMark(canvas->cobj(), mark, (width - kConditionBox) / 2,
                                      (height - kConditionBox) / 2, turn_ ? turn_->value() : 0);
                 },
                 8),
      phone_(std::move(phone)),
      clock_(clock) {
  follow();
}

void PhoneConditionIndicator::setPhone(models::CloudPhone phone) {
  phone_ = std::move(phone);
  follow();
  queue_draw();
}

// Rings that spin need a clock; a dot or a filling ring does not.
void PhoneConditionIndicator::follow() {
  const auto mark = theme::conditionMarkOf(phone_, AppColors::palette(), clock_.now());
  const bool spins = mark.kind == theme::ConditionMark::Kind::spinningRing || mark.spins;
  // The controller is made only on the change from still to spinning, so a phone update during a
  // spin does not throw the ring back to the top.
  if (spins && !turn_) {
    turn_ = turning(*this, 900ms, true);
    turnConnection_ = turn_->onValue([this] { turned(); });
  } else if (!spins && turn_) {
    // The callback is disconnected before the controller it listens to is destroyed.
    turnConnection_ = {};
    turn_.reset();
  }
}

void PhoneConditionIndicator::turned() {
  // A full redraw is asked for only when the ring could not be painted in place.
  if (!inPlace_.paint()) queue_draw();
}

bool PhoneConditionIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // `inPlace_` is told of the draw before the mark is painted, while the context is still as GTK
  // handed it over.
  inPlace_.noteDraw(canvas->cobj());
  return PaintedBox::on_draw(canvas);
}

}  // namespace zelvo::ui
