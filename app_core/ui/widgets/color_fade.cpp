/*
 * Fades a painted colour between targets: shown() restarts the controller for a new target, and
 * its ticks queue the redraws that ask again.
 */
#include "ui/widgets/color_fade.h"

#include <gtkmm/widget.h>

#include "ui/runtime/animation.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

ColorFade::ColorFade(Gtk::Widget& widget, std::chrono::milliseconds duration) : widget_(widget) {
  fade_ = makeAnimation(widget, {.duration = duration});
  // Begins in the finished state, with no fade pending.
  fade_->setValue(1);
  tick_ = fade_->onValue([this] { widget_.queue_draw(); });
}

ColorFade::~ColorFade() = default;

theme::Color ColorFade::current() const {
  if (!fade_->isAnimating()) return to_;
  theme::Color from = from_.alpha == 0 ? to_.withAlpha(0) : from_;
  theme::Color to = to_.alpha == 0 ? from_.withAlpha(0) : to_;
  return mixColor(from, to, fade_->value());
}

theme::Color ColorFade::shown(theme::Color target) {
  if (!started_) {
    jump(target);
  } else if (target != to_) {
    // Must come before to_ changes, since current() still mixes towards the old target.
    from_ = current();
    to_ = target;
    fade_->forward(0);
  }
  return current();
}

void ColorFade::jump(theme::Color target) {
  started_ = true;
  from_ = to_ = target;
  fade_->setValue(1);
}

}  // namespace zelvo::ui
