/*
 * Draws the half hours of a day on a turning cylinder and offers it in a sheet that hands back the
 * time picked. Scrolling, keys, clicks and flings all end in settleOn, which sets target_ and
 * animates position_ towards it. Each new value reaches moved, which repaints and, once the wheel
 * rests, reports the item through onSettled_. The sheet answers with setChosen, so the highlight
 * follows the settled item and not the turning.
 */
#include "ui/widgets/time_wheel_sheet.h"

#include <atkmm/object.h>

#include <algorithm>
#include <cmath>

#include "core/animation/animation_controller.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_format_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The cylinder: its diameter against the wheel's height, and how fast items shrink as they turn away.
constexpr double kDiameterRatio = 1.6;
constexpr double kPerspective = 0.003;
constexpr double kWheelRadius = TimeWheel::kHeight * kDiameterRatio / 2;
// A press that moves less than this is a click on an item.
constexpr double kClickSlop = 4;
// How far a fling carries: its speed times this many seconds.
constexpr double kFlingCarry = 0.35;

int lastItem() { return kHalfHours - 1; }

// Grows with the distance in items up to a ceiling: one item takes 260 ms, ten take 620, and from
// 17 on it stays at 900.
std::chrono::microseconds settleTime(double distance) {
  const double ms = std::min(900.0, 220.0 + 40.0 * std::abs(distance));
  return std::chrono::microseconds(static_cast<long long>(ms * 1000));
}

}  // namespace

TimeWheel::TimeWheel(TimeOfDay initial, std::string name, std::function<void(int)> onSettled)
    : name_(std::move(name)),
      onSettled_(std::move(onSettled)),
      target_(halfHourOf(initial)),
      chosen_(target_) {
  set_size_request(-1, kHeight);
  set_can_focus(true);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
             Gdk::BUTTON_MOTION_MASK | Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  position_ = makeUnboundedAnimation(*this);
  // Set before the watch is connected, so the starting position does not run moved().
  position_->setValue(target_);
  positionWatch_ = position_->onValue([this] { moved(); });
  updateAccessible();
}

TimeWheel::~TimeWheel() = default;

double TimeWheel::position() const { return position_->value(); }

bool TimeWheel::turning() const { return settling_ || pressed_; }

// Changes the highlight and the spoken time; it neither turns the wheel nor calls onSettled_.
void TimeWheel::setChosen(int item) {
  if (item == chosen_) return;
  chosen_ = item;
  updateAccessible();
  queue_draw();
}

void TimeWheel::settleOn(int item) {
  // Callers may pass any item: a page step beyond the end lands on the last one.
  target_ = std::clamp(item, 0, lastItem());
  settling_ = true;
  const double distance = target_ - position_->value();
  // With no way to go there is nothing to animate, so moved() is called directly and the settle is
  // still reported.
  if (distance == 0) {
    moved();
    return;
  }
  position_->animateTo(target_, settleTime(distance), animation::Curves::easeOutCubic());
}

void TimeWheel::moved() {
  queue_draw();
  // Passes over drag steps, which are not a settle, and the frames of an animation still running.
  if (!settling_ || position_->isAnimating()) return;
  // Cleared before the callback, so that turning() is already up to date there and a new settleOn
  // is not undone.
  settling_ = false;
  if (onSettled_) onSettled_(target_);
}

void TimeWheel::updateAccessible() {
  auto accessible = get_accessible();
  if (!accessible) return;
  accessible->set_role(Atk::ROLE_SPIN_BUTTON);
  accessible->set_name(name_);
  accessible->set_description(clockText(halfHourTime(chosen_), clockFormatOf(*this)));
}

int TimeWheel::itemAtY(double y) const {
  // Inverse of the cylinder's placement below: the arc to the point, in items.
  const double offset = std::clamp((y - kHeight / 2.0) / kWheelRadius, -1.0, 1.0);
  // At its set height the wheel's edge gives a ratio of 0.5 / 0.8 = 0.625; the clamp keeps asin
  // defined for points far outside. The item may lie beyond the list, which settleOn corrects.
  return static_cast<int>(std::lround(position_->value() + std::asin(offset) * kWheelRadius / kItemHeight));
}

bool TimeWheel::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double middle = get_allocated_height() / 2.0;
  const ClockFormat format = clockFormatOf(*this);

  // The band the wheel comes to rest in.
  setSourceColor(cr, AppColors::surface2());
  roundedRectangle(cr, 8, middle - kItemHeight / 2.0, width - 16, kItemHeight, 12);
  cairo_fill_preserve(cr);
  setSourceColor(cr, has_focus() ? AppColors::focusRing() : AppColors::border());
  cairo_set_line_width(cr, has_focus() ? 2 : 1);
  cairo_stroke(cr);

  const double at = position_->value();
  // A quarter turn to either side of the middle is the half of the cylinder that faces the viewer.
  const int first = std::max(0, static_cast<int>(std::floor(at - kWheelRadius * M_PI / 2 / kItemHeight)));
  const int last = std::min(lastItem(), static_cast<int>(std::ceil(at + kWheelRadius * M_PI / 2 / kItemHeight)));
  for (int item = first; item <= last; ++item) {
    const double angle = (item - at) * kItemHeight / kWheelRadius;
    // Rounding outwards may take in an item at or past the edge, where the cosine would flatten or
    // flip it.
    if (std::abs(angle) >= M_PI / 2) continue;
    const double tilt = std::cos(angle);
    const double scale = 1 / (1 + kPerspective * kWheelRadius * (1 - tilt));
    const bool chosen = item == chosen_;
    const auto style = chosen ? AppText::bodyFace(600, 20, 26, {.color = AppColors::textPrimary(), .tabular = true})
                              : AppText::bodyFace(400, 16, 22, {.color = AppColors::textMuted(), .tabular = true});
    auto layout = lineLayout(*this, clockText(halfHourTime(item), format), style);
    cairo_save(cr);
    cairo_translate(cr, width / 2, middle + kWheelRadius * std::sin(angle));
    // The extra tilt squeezes the height alone: at 60 degrees the cosine is 0.5, so the text is
    // half as tall for its width, and its opacity below is 0.675.
    cairo_scale(cr, scale, scale * tilt);
    // Drawn as a group so that the fade applies to the finished text as a whole.
    cairo_push_group(cr);
    showLayout(cr, layout, -layoutWidth(layout) / 2.0, -layoutHeight(layout) / 2.0);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.35 + 0.65 * tilt);
    cairo_restore(cr);
  }
  return true;
}

bool TimeWheel::on_scroll_event(GdkEventScroll* event) {
  int steps = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: steps = -1; break;
    case GDK_SCROLL_DOWN: steps = 1; break;
    case GDK_SCROLL_SMOOTH:
      // Parts of a step are saved up: three deltas of 0.4 make 1.2, which turns one item and keeps
      // 0.2.
      smoothScroll_ += event->delta_y;
      steps = static_cast<int>(std::trunc(smoothScroll_));
      smoothScroll_ -= steps;
      break;
    default: return false;
  }
  // Counted from target_, not from the position, so quick notches add up while the wheel still
  // turns.
  if (steps != 0) settleOn(target_ + steps);
  return true;
}

bool TimeWheel::on_button_press_event(GdkEventButton* event) {
  // The extra events of a double or triple click are left out.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  grab_focus();
  // If this stayed set, the first drag step would find no animation running in moved() and report
  // the old target.
  settling_ = false;
  position_->stop();
  pressed_ = true;
  dragged_ = false;
  pressY_ = lastY_ = event->y;
  pressPosition_ = position_->value();
  lastTime_ = event->time;
  velocity_ = 0;
  return true;
}

bool TimeWheel::on_motion_notify_event(GdkEventMotion* event) {
  if (!pressed_) return false;
  if (!dragged_ && std::abs(event->y - pressY_) < kClickSlop) return true;
  dragged_ = true;
  // The wheel follows the pointer: from item 10, a drag down by two item heights leads to 8. It
  // may go half an item past either end.
  const double next = std::clamp(pressPosition_ - (event->y - pressY_) / kItemHeight, -0.5, lastItem() + 0.5);
  // Two events with the same time would divide by zero, so the velocity is then kept.
  if (event->time > lastTime_) {
    const double seconds = (event->time - lastTime_) / 1000.0;
    const double speed = -(event->y - lastY_) / kItemHeight / seconds;
    // A speed of 10 after a velocity of 5 gives 8.
    velocity_ = 0.6 * speed + 0.4 * velocity_;  // smoothed over the last few events
  }
  lastY_ = event->y;
  lastTime_ = event->time;
  position_->setValue(next);
  return true;
}

bool TimeWheel::on_button_release_event(GdkEventButton* event) {
  if (!pressed_ || event->button != 1) return false;
  pressed_ = false;
  if (!dragged_) {
    // A click brings the item under it to the middle; this also brings a wheel halted by the press
    // to rest on an item.
    settleOn(itemAtY(event->y));
    return true;
  }
  // A pointer that rested before letting go carries nothing.
  const double carry = event->time - lastTime_ > 100 ? 0 : velocity_ * kFlingCarry;
  // At 6 items a second the carry is 2.1, so a release at 10.2 heads for 12.3 and settles on 12.
  settleOn(static_cast<int>(std::lround(position_->value() + carry)));
  return true;
}

bool TimeWheel::on_key_press_event(GdkEventKey* event) {
  // Keys with Ctrl, Alt or Shift are left to other handlers.
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK)) != 0) return false;
  switch (event->keyval) {
    case GDK_KEY_Up: case GDK_KEY_KP_Up: settleOn(target_ - 1); return true;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: settleOn(target_ + 1); return true;
    // Four items are two hours.
    case GDK_KEY_Page_Up: settleOn(target_ - 4); return true;
    case GDK_KEY_Page_Down: settleOn(target_ + 4); return true;
    case GDK_KEY_Home: settleOn(0); return true;
    case GDK_KEY_End: settleOn(lastItem()); return true;
    default: return false;
  }
}

bool TimeWheel::on_focus_in_event(GdkEventFocus*) {
  // The band's outline shows the focus, so it has to be painted again.
  queue_draw();
  return false;
}

bool TimeWheel::on_focus_out_event(GdkEventFocus*) {
  queue_draw();
  return false;
}

// ---- TimeWheelSheet

TimeWheelSheet::TimeWheelSheet(std::string title, TimeOfDay initial)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), time_(initial) {
  title_.set_text(title);
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  title_.set_line_wrap(true);
  applyTextStyle(title_, AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}));
  pack_start(title_, false, false);
  wheel_ = std::make_unique<TimeWheel>(initial, title, [this](int item) {
    // Back on the item of the present time, time_ is kept as it is, so an initial time between two
    // half hours is not rounded.
    if (item == halfHourOf(time_)) return;
    time_ = halfHourTime(item);
    wheel_->setChosen(item);
  });
  wheel_->set_margin_top(12);
  pack_start(*wheel_, false, false);
  setButton_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Set", .onPressed = [this] { set(); }, .expand = true});
  setButton_->set_margin_top(16);
  pack_start(*setButton_, false, false);
  show_all();
}

TimeWheelSheet::~TimeWheelSheet() = default;

void TimeWheelSheet::set() { popModal(*this, time_); }

Task<std::optional<TimeOfDay>> showTimeWheelSheet(Gtk::Widget& context, TimeOfDay initial, std::string title) {
  // The builder refers to title and initial, which are by-value parameters and so live as long as
  // the coroutine that waits here.
  auto closed = showAppSheet<TimeOfDay>(
      context, [&] { return std::make_unique<AppSheet>(std::make_unique<TimeWheelSheet>(title, initial)); });
  co_return co_await std::move(closed);
}

}  // namespace zelvo::ui
