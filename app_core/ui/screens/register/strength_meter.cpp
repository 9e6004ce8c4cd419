/*
 * Shows a password score as three bars with a coloured line of words under them. setScore keeps
 * the old and the new score and restarts a 120 ms animation; its value notices queue a redraw, and
 * paint blends each bar from its old colour to its new one. The words change at once, without a
 * blend.
 */
#include "ui/screens/register/strength_meter.h"

#include <chrono>
#include <string>

#include "core/auth/registration_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kBarHeight = 3;
constexpr double kBarGap = 5;

theme::Color scoreColor(int score) {
  if (score <= 0) return AppColors::textMuted();
  return score == 1 ? AppColors::warning() : AppColors::online();
}

}  // namespace

StrengthMeter::StrengthMeter()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      bars_([](int& w, int& h) {
              w = 60;
              h = kBarHeight;
            },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  change_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(120), .value = 1.0});
  changeConnection_ = change_->onValue([this] { bars_.queue_draw(); });
  words_.set_xalign(0);
  pack_start(bars_, false, false);
  pack_start(words_, false, false);
  setScore(0);
  show_all();
}

StrengthMeter::~StrengthMeter() = default;

// An unchanged score skips the animation but still sets the words, which the constructor's
// setScore(0) relies on, as score_ starts at 0.
void StrengthMeter::setScore(int score) {
  if (score != score_) {
    from_ = score_;
    score_ = score;
    change_->setValue(0);
    change_->animateTo(1);
  }
  words_.set_text(std::string(auth::strengthLabel(score_)));
  applyTextStyle(words_, AppText::bodyFace(600, 12.5, 16, {.color = scoreColor(score_)}));
}

theme::Color StrengthMeter::barColor(int bar, int score) const {
  // Going from score 1 to 2, bar 0 blends from the warning to the online colour, bar 1 from the
  // track to online, and bar 2 stays track.
  return bar < score ? scoreColor(score) : AppColors::track();
}

void StrengthMeter::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double barWidth = (width - 2 * kBarGap) / 3;
  const double t = change_->value();
  for (int bar = 0; bar < 3; ++bar) {
    setSourceColor(cr, mixColor(barColor(bar, from_), barColor(bar, score_), t));
    roundedRectangle(cr, bar * (barWidth + kBarGap), 0, barWidth, height, height / 2);
    cairo_fill(cr);
  }
}

}  // namespace zelvo::ui
