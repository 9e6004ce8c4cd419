/*
 * Draws the selectable chip and the on/off switch, both as a PressScale with a painted face
 * inside. The chip takes its look from its `selected` option. The switch does not flip itself: a
 * tap calls onChanged with the opposite value, and setValue then stores the value, renews the tap
 * callback and starts the slide. While that runs, the progress value moves the thumb and blends
 * the off look into the on look, and the accessible state already reports the new value.
 */
#include "ui/widgets/chip_switch.h"

#include <atkmm/object.h>

#include <chrono>
#include <utility>

#include "core/animation/curves.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/press_look.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

using theme::AppColors;


// ---- AppChip

AppChip::AppChip(Options options)
    : PressScale([&] {
        PressScale::Options s;
        s.onTap = options.onTap;
        s.minSize = 34;
        s.selected = options.selected;
        s.semanticLabel = options.label;
        s.focusRadius = 99;
        s.pressedScale = 0.96;
        return s;
      }()),
      options_(std::move(options)),
      face_([this](int& w, int& h) { measure(w, h); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  add(face_);
  face_.show();
}

// Adds 12 px on either side of the label and 8 px above and below the line: a 40 px label with a
// line height of 13 gives 64 x 29.
void AppChip::measure(int& width, int& height) {
  auto layout = lineLayout(face_, options_.label, theme::AppText::bodyFace(600, 12, 13));
  width = layoutWidth(layout) + 24;
  height = static_cast<int>(theme::AppText::bodyFace(600, 12, 13).lineHeight()) + 16;
}

void AppChip::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  // The palette is read at paint time, so a redraw after a theme change picks up the new colours.
  const auto& palette = AppColors::palette();
  const auto look = theme::ChipLook::decoration(options_.selected, palette);
  if (look.fill) {
    setSourceGradient(cr, *look.fill, 0, height);
    roundedRectangle(cr, 0, 0, width, height, look.radius);
    cairo_fill(cr);
  }
  setSourceColor(cr, look.border);
  cairo_set_line_width(cr, look.borderWidth);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, look.radius);
  cairo_stroke(cr);
  auto layout = lineLayout(face_, options_.label,
                           theme::AppText::bodyFace(600, 12, 13).withColor(theme::ChipLook::ink(options_.selected, palette)));
  showLayout(cr, layout, (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
}

// ---- AppSwitch

PressScale::Options AppSwitch::surfaceFor(const Options& options) {
  PressScale::Options s;
  if (options.onChanged) {
    // The value is copied into the callback, so each change of value needs a new callback;
    // setValue takes care of that.
    s.onTap = [onChanged = options.onChanged, value = options.value] { onChanged(!value); };
  }
  s.minSize = 34;
  s.semantics = false;  // the switch publishes its own toggle node
  s.focusRadius = 13;
  s.pressedScale = 0.95;
  return s;
}

AppSwitch::AppSwitch(Options options)
    : PressScale(surfaceFor(options)),
      options_(std::move(options)),
      face_([](int& w, int& h) { w = static_cast<int>(theme::kSwitchWidth), h = static_cast<int>(theme::kSwitchHeight); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  // Starts at the end that matches the initial value, so a switch created on does not slide when
  // it first appears.
  progress_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(250), .value = options_.value ? 1.0 : 0.0});
  progressConnection_ = progress_->onValue([this] { face_.queue_draw(); });
  add(face_);
  face_.show();
  // Needed here because the base constructor cannot call this class's override.
  updateAccessible();
}

AppSwitch::~AppSwitch() { remove(); }

void AppSwitch::setValue(bool value) {
  if (options_.value == value) return;
  options_.value = value;
  // Has to come after the new value is stored, since the tap callback is built from it. Otherwise
  // the next tap would ask for the state the switch already has.
  setOptions(surfaceFor(options_));
  progress_->animateTo(value ? 1.0 : 0.0, std::nullopt, animation::Curves::easeOutCubic());
}

void AppSwitch::updateAccessible() {
  auto accessible = get_accessible();
  if (!accessible) return;
  accessible->set_role(Atk::ROLE_TOGGLE_BUTTON);
  // Inside a row whose title names it, the row announces title and switch together. Without a label of its own,
  // a name its owner gave it stays.
  if (RowNamesSwitch::of(*this)) {
    // The name is emptied so that the title is not read twice, once for the row and once for the
    // switch.
    accessible->set_name("");
  } else if (options_.semanticLabel) {
    accessible->set_name(*options_.semanticLabel);
  }
}

PressAccessibleFacts AppSwitch::accessibleFacts() const {
  // Without onChanged the switch still reports its checked state, but as disabled and without an
  // action.
  const bool live = static_cast<bool>(options_.onChanged);
  return {.enabled = live, .checked = options_.value, .actionable = live};
}

void AppSwitch::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const auto& palette = AppColors::palette();
  const double t = progress_->value();
  // Both looks are fetched whatever the value, because a switch in motion shows a mix of them. The
  // on look has to supply a track fill and the off look a track border; neither is tested before
  // use.
  const auto on = theme::switchLook(true, palette);
  const auto off = theme::switchLook(false, palette);
  const double x = (width - theme::kSwitchWidth) / 2;
  const double y = (height - theme::kSwitchHeight) / 2;
  const double radius = theme::kSwitchHeight / 2;

  if (t > 0) {  // the on fill fades in over the off outline
    setSourceGradient(cr, {on.trackFill->top.withAlphaScaled(t), on.trackFill->bottom.withAlphaScaled(t)}, y,
                      theme::kSwitchHeight);
    roundedRectangle(cr, x, y, theme::kSwitchWidth, theme::kSwitchHeight, radius);
    cairo_fill(cr);
  }
  // The outline fades out as the fill fades in: at t = 0.25 the fill has a quarter of its alpha
  // and the outline three quarters. At either end one of the two is skipped.
  if (t < 1) {
    setSourceColor(cr, off.trackBorder->withAlphaScaled(1 - t));
    cairo_set_line_width(cr, 1.5);
    // Moved in by half of the 1.5 px stroke, so the outline's outer edge matches the edge of the
    // fill.
    roundedRectangle(cr, x + 0.75, y + 0.75, theme::kSwitchWidth - 1.5, theme::kSwitchHeight - 1.5, radius - 0.75);
    cairo_stroke(cr);
  }
  setSourceColor(cr, mixColor(off.thumb, on.thumb, t));
  const double thumbX = x + theme::switchThumbX(t);
  // switchThumbX gives the thumb's left edge, so half the thumb is added to reach the centre. The
  // fill and stroke above have cleared the path, so no line joins the arc to an earlier shape.
  cairo_arc(cr, thumbX + theme::kSwitchThumb / 2, y + theme::kSwitchHeight / 2, theme::kSwitchThumb / 2, 0,
            2 * 3.14159265358979323846);
  cairo_fill(cr);
}

// The content is a member: it leaves the surface before the members go.
AppChip::~AppChip() { remove(); }

}  // namespace zelvo::ui
