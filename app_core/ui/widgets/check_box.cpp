/*
 * Draws a check box whose state belongs to its owner. A tap calls onChanged with the opposite
 * value; the owner answers through setState, which stores the state, rebuilds the tap callback and
 * starts the fade between unmarked and marked. Painting combines the two: the fade sets the
 * colours, while the stored state picks the mark.
 */
#include "ui/widgets/check_box.h"

#include <atkmm/object.h>

#include <chrono>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/kit_look.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {
constexpr double kCheckBorder = 1.5;
constexpr double kCheckStroke = 2.4;
}  // namespace

PressScale::Options AppCheckbox::surfaceFor(const Options& options) {
  PressScale::Options s;
  if (options.onChanged) {
    // The callback holds a copy of the current value, so it goes stale once the state changes.
    // setState therefore builds a new one; without that, a second tap would ask for the same value
    // again.
    s.onTap = [onChanged = options.onChanged, value = options.value] { onChanged(!value); };
  }
  s.minSize = theme::checkBoxTapSize(options.size);
  s.semantics = false;  // the check box publishes its own node
  s.focusRadius = theme::checkBoxRadius(options.size);
  s.pressedScale = 0.9;
  return s;
}

AppCheckbox::AppCheckbox(Options options)
    : PressScale(surfaceFor(options)),
      options_(std::move(options)),
      face_([this](int& w, int& h) { w = h = static_cast<int>(options_.size); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  const bool marked = theme::isCheckBoxMarked(options_.value, options_.partial);
  marked_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(120), .value = marked ? 1.0 : 0.0});
  markedConnection_ = marked_->onValue([this] { face_.queue_draw(); });
  add(face_);
  face_.show();
  // The base constructor cannot reach this class's override, so the accessible node is set up
  // here.
  updateAccessible();
}

AppCheckbox::~AppCheckbox() { remove(); }

void AppCheckbox::setSemanticLabel(std::optional<std::string> label) {
  if (options_.semanticLabel == label) return;
  options_.semanticLabel = std::move(label);
  updateAccessible();
}

void AppCheckbox::setState(bool value, bool partial) {
  // A repeated state stops here, without a new fade or a notice to assistive tools.
  if (options_.value == value && options_.partial == partial) return;
  options_.value = value;
  options_.partial = partial;
  setOptions(surfaceFor(options_));
  marked_->animateTo(theme::isCheckBoxMarked(value, partial) ? 1.0 : 0.0);
  // Between two states that both count as marked the fade target stays the same, so the change
  // from bar to check cannot rely on the animation for its redraw.
  face_.queue_draw();
  if (auto accessible = get_accessible()) {
    atk_object_notify_state_change(accessible->gobj(), ATK_STATE_CHECKED, value);
  }
}

void AppCheckbox::updateAccessible() {
  auto accessible = get_accessible();
  if (!accessible) return;
  if (!options_.onChanged) {
    accessible->set_role(Atk::ROLE_FILLER);
    return;
  }
  accessible->set_role(Atk::ROLE_CHECK_BOX);
  accessible->set_name(options_.semanticLabel.value_or(""));
}

// A value of true takes precedence: with `partial` set as well, the box reports checked and not
// mixed.
PressAccessibleFacts AppCheckbox::accessibleFacts() const {
  if (!options_.onChanged) return {};
  return {.enabled = true,
          .checked = options_.value,
          .mixed = options_.partial && !options_.value,
          .actionable = true};
}

void AppCheckbox::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double size = options_.size;
  const double x = (width - size) / 2;
  const double y = (height - size) / 2;
  const double radius = theme::checkBoxRadius(size);
  const double t = marked_->value();
  const auto accent = AppColors::accent();

  if (t > 0) {
    setSourceColor(cr, accent.withAlphaScaled(t));
    roundedRectangle(cr, x, y, size, size, radius);
    cairo_fill(cr);
  }
  setSourceColor(cr, mixColor(AppColors::textMuted(), accent, t));
  cairo_set_line_width(cr, kCheckBorder);
  // Inset by half the stroke so that its outer edge meets the fill's: at size 18 the path starts
  // at 0.75 and is 16.5 wide.
  roundedRectangle(cr, x + kCheckBorder / 2, y + kCheckBorder / 2, size - kCheckBorder, size - kCheckBorder, radius - kCheckBorder / 2);
  cairo_stroke(cr);

  const auto ink = AppColors::onAccent().withAlphaScaled(t);
  // The mark follows the stored state, not the fade. When the state has no mark it disappears at
  // once, while the fill is still fading out.
  switch (theme::checkMarkOf(options_.value, options_.partial)) {
    case theme::CheckMark::check: {
      const double mark = theme::checkMarkSize(size);
      paintIconAt(canvas, icons::checkMark, ink, x + (size - mark) / 2, y + (size - mark) / 2, mark,
                  kCheckStroke);
      break;
    }
    case theme::CheckMark::bar:
      setSourceColor(cr, ink);
      // Centred in the box: at size 18 the bar is 9 wide and 2 high, starting 4.5 across and 8
      // down.
      cairo_rectangle(cr, x + size / 4, y + size / 2 - 1, size / 2, 2);
      cairo_fill(cr);
      break;
    case theme::CheckMark::none:
      break;
  }
}

}  // namespace zelvo::ui
