/*
 * Draws and animates two tappable controls, each a disc with an icon above a text label. Both
 * build their PressScale base from the options they then keep, and hand one PaintedBox the
 * callbacks that measure and paint it. In CircleAction, pointer crossings set a hover target and
 * an animation runs towards it; each value it reports queues a redraw, where paint() derives wash,
 * diameter and icon size. ActionTile has no hover animation of its own; its measure() and paint()
 * both ask wraps(), so the reserved height and the drawn text agree on the line count.
 */
#include "ui/widgets/circle_action.h"

#include <pangomm/layout.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/animation/curves.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/kit_look.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kLabelGap = 7;
constexpr double kLabelLine = 17;
constexpr int kGrowOverhang = 2;  // the hovered disc reaches 1.8 px past its box

void paintDisc(cairo_t* cr, double centreX, double centreY, double diameter, theme::Color color) {
  setSourceColor(cr, color);
  cairo_arc(cr, centreX, centreY, diameter / 2, 0, 2 * M_PI);
  cairo_fill(cr);
}

theme::TextStyle circleLabelStyle() { return AppText::bodyFace(500, 12.5, kLabelLine); }

}  // namespace

// ---- CircleAction

CircleAction::CircleAction(Options options)
    : PressScale([&] {
        // The base is constructed before options_, so this reads the parameter; the move into
        // options_ happens only afterwards.
        PressScale::Options s;
        s.onTap = options.onTap;
        s.hoverTint = false;  // the disc shows hover instead
        s.semanticLabel = options.label;
        s.pressedScale = 0.94;
        return s;
      }()),
      options_(std::move(options)),
      face_(
          [this](int& w, int& h) {
            // A long label may be wider than the disc, so the larger width wins: with the 52 px
            // disc, a 40 px label gives 56 and an 80 px label gives 80. The height is fixed at 52
            // + 7 + 17 = 76.
            const int label = layoutWidth(lineLayout(face_, options_.label, circleLabelStyle()));
            w = std::max(static_cast<int>(theme::kCircleActionDisc) + 2 * kGrowOverhang, label);
            h = static_cast<int>(theme::kCircleActionDisc + kLabelGap + kLabelLine);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }, kGrowOverhang) {
  hover_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(120)});
  hoverConnection_ = hover_->onValue([this] { face_.queue_draw(); });
  add(face_);
  face_.show();
}

// Detaches face_ here because members are destroyed before the base container that still holds it.
CircleAction::~CircleAction() { remove(); }

void CircleAction::setHover(bool value) {
  // Flips at once, so isHovered() reports the target while the drawn disc is still on its way
  // there.
  hovered_ = value;
  hover_->animateTo(value ? 1.0 : 0.0, std::nullopt, animation::Curves::easeOutCubic());
  face_.queue_draw();
}

bool CircleAction::on_enter_notify_event(GdkEventCrossing* event) {
  const bool handled = PressScale::on_enter_notify_event(event);
  setHover(true);
  return handled;
}

bool CircleAction::on_leave_notify_event(GdkEventCrossing* event) {
  const bool handled = PressScale::on_leave_notify_event(event);
  // An inferior crossing means the pointer went into a child window and is still inside the
  // control, so the hover look stays.
  if (event->detail != GDK_NOTIFY_INFERIOR) setHover(false);
  return handled;
}

void CircleAction::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
  cairo_t* cr = canvas->cobj();
  const auto& palette = AppColors::palette();
  const double t = hover_->value();
  // Linear blend from the resting to the hovered wash: ends of 0.06 and 0.10 would give 0.08 at t
  // = 0.5.
  const double wash = theme::circleActionWash(palette.brightness, false) +
                      (theme::circleActionWash(palette.brightness, true) -
                       theme::circleActionWash(palette.brightness, false)) * t;
  const auto disc = theme::sourceOver(palette.textPrimary.withAlpha(wash), palette.bg);
  const double base = theme::kCircleActionDisc;
  // Only the diameter grows. The centre stays at base / 2, so the label never moves and the top of
  // the disc rises into the overhang.
  const double diameter = base * (1 + (theme::kCircleActionHoverScale - 1) * t);
  const double centreX = width / 2;
  paintDisc(cr, centreX, base / 2, diameter, disc);
  const double icon = 0.48 * diameter;
  if (options_.icon) {
    paintIconAt(canvas, *options_.icon, palette.textPrimary, centreX - icon / 2, base / 2 - icon / 2, icon,
                std::nullopt, disc);
  }
  auto layout = lineLayout(face_, options_.label, circleLabelStyle().withColor(palette.textPrimary));
  showLayoutFitted(cr, layout, width, base + kLabelGap);
}

// ---- ActionTile

ActionTile::ActionTile(Options options)
    : PressScale([&] {
        PressScale::Options s;
        s.onTap = options.onTap;
        s.semanticLabel = options.semanticLabel.value_or(options.title);
        s.pressedScale = 0.94;
        return s;
      }()),
      options_(std::move(options)),
      face_([this](int& w, int& h) { measure(w, h); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  add(face_);
  face_.show();
}

ActionTile::~ActionTile() { remove(); }

// The palette is held by pointer, so one passed in must outlive the tile; without it the current
// palette is looked up on each call.
const theme::AppPalette& ActionTile::palette() const {
  return options_.palette ? *options_.palette : AppColors::palette();
}

// Large text may take two lines; otherwise the title shrinks to one.
bool ActionTile::wraps() const { return textScale() > 1.1; }

namespace {
theme::TextStyle tileTitleStyle(theme::Color color) {
  return AppText::bodyFace(500, 12.5, 17).withSize(12).withColor(color);
}
constexpr double kTileTitlePad = 2;
}  // namespace

void ActionTile::measure(int& width, int& height) {
  // Measured as a single line even when the title may wrap; wrapping only doubles the height. With
  // a 46 px disc and a 17 px line that is 70 for one line, 87 for two.
  auto layout = lineLayout(face_, options_.title, tileTitleStyle(palette().textPrimary));
  width = std::max(static_cast<int>(theme::kActionTileDisc), layoutWidth(layout) + 2 * static_cast<int>(kTileTitlePad));
  const int lines = wraps() ? 2 : 1;
  height = static_cast<int>(theme::kActionTileDisc + kLabelGap) + lines * layoutHeight(layout);
}

void ActionTile::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const auto ink = palette().textPrimary;
  const auto disc = theme::sourceOver(ink.withAlpha(0.075), options_.background);
  const double base = theme::kActionTileDisc;
  paintDisc(cr, width / 2, base / 2, base, disc);
  if (options_.icon) {
    paintIconAt(canvas, *options_.icon, ink, width / 2 - 10, base / 2 - 10, 20, std::nullopt, disc);
  }
  const double room = width - 2 * kTileTitlePad;
  if (wraps()) {
    auto layout = styledLayout(face_, options_.title, tileTitleStyle(ink));
    // Pango counts in 1/1024 px, so 60 px of room becomes 61440.
    layout->set_width(static_cast<int>(room * PANGO_SCALE));
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    layout->set_alignment(Pango::ALIGN_CENTER);
    layout->set_height(-2);  // at most two lines
    // The line limit above takes effect only together with an ellipsize mode.
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    showLayout(cr, layout, kTileTitlePad, base + kLabelGap);
  } else {
    auto layout = lineLayout(face_, options_.title, tileTitleStyle(ink));
    cairo_save(cr);
    // The fitted call takes a width and a top but no left edge, so the pad is applied by shifting
    // the canvas.
    cairo_translate(cr, kTileTitlePad, 0);
    showLayoutFitted(cr, layout, room, base + kLabelGap);
    cairo_restore(cr);
  }
  (void)height;
}

}  // namespace zelvo::ui
