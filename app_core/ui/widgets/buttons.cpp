/*
 * Builds the buttons from two parts: a PressScale base that is given the tap callback, focus shape
 * and accessible label, and a painted box inside it whose size and look come from callbacks into
 * the button. The base's options are derived first, and where a button keeps its own options they
 * are moved into the member afterwards, for the callbacks to read. Measure and paint work from the
 * same label style and icon sizes, so a change of padding in one has to be matched in the other.
 * LinkText is itself a painted box, and AppTextButton wraps one.
 */
#include "ui/widgets/buttons.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/press_look.h"
#include "core/theme/shadows.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kButtonIcon = 17;
constexpr double kPrimaryIconStroke = 1.9;
// Handed to the primary button's face, the one face here that paints a shadow outside its own box.
constexpr int kShadowOverhang = 16;

// The ink on a primary fill: the accent's own, unless the fill is one of the palette's surfaces (a neutral button),
// where that ink would not stand out; there it is the primary text colour.
theme::Color primaryInkOn(theme::Color fill) {
  // The match is exact, so a fill that is merely close to a surface shade still gets the accent's
  // ink.
  for (const theme::Color surface : {AppColors::surface1(), AppColors::surface2(), AppColors::surface3()}) {
    if (fill == surface) return AppColors::textPrimary();
  }
  return AppColors::onAccent();
}

// The gradient is set with the shape's own y and height, so an inset second call runs through the
// full range again. cairo_fill clears the path, which lets the next shape start from nothing.
void fillRounded(const Cairo::RefPtr<Cairo::Context>& canvas, double x, double y, double width, double height,
                 double radius, const theme::VerticalGradient& gradient) {
  cairo_t* cr = canvas->cobj();
  setSourceGradient(cr, gradient, y, height);
  roundedRectangle(cr, x, y, width, height, radius);
  cairo_fill(cr);
}

PressScale::Options primarySurface(const PrimaryButton::Options& o) {
  PressScale::Options s;
  s.onTap = o.onPressed;
  // The same test as isEnabled(): without a callback the button is disabled even if `enabled` is
  // true. The two must agree, or the faded look and the tap handling would part ways.
  s.enabled = o.enabled && static_cast<bool>(o.onPressed);
  s.haptic = true;
  s.focusRadius = o.radius;
  s.focusGap = 2;
  s.pressedScale = 0.97;
  s.semanticLabel = o.label;
  return s;
}

PressScale::Options secondarySurface(const SecondaryButton::Options& o) {
  PressScale::Options s;
  s.onTap = o.onPressed;
  s.focusRadius = o.radius;
  s.pressedScale = 0.97;
  s.semanticLabel = o.label;
  return s;
}

}  // namespace

// ---- PrimaryButton

PrimaryButton::PrimaryButton(Options options)
    : PressScale(primarySurface(options)),
      options_(std::move(options)),
      face_([this](int& w, int& h) { measure(w, h); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }, kShadowOverhang) {
  // Starts at the resting value of the initial state, so a button created disabled is faded from
  // its first paint. options_ is already filled here, which isEnabled() relies on.
  fade_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(120), .value = isEnabled() ? 0.0 : 1.0});
  // The connection is declared after the controller and the face, so on destruction it goes before
  // both things the callback depends on.
  fadeConnection_ = fade_->onValue([this] { face_.queue_draw(); });
  set_hexpand(options_.expand);
  add(face_);
  face_.show();
}

void PrimaryButton::setOptions(Options options) {
  // Read before options_ is replaced; afterwards the old state is gone and a change could not be
  // noticed.
  const bool was = isEnabled();
  options_ = std::move(options);
  if (was != isEnabled()) {
    // As the surface: not on screen, the new state shows at once.
    const double target = isEnabled() ? 0.0 : 1.0;
    if (get_mapped()) {
      fade_->animateTo(target);
    } else {
      fade_->setValue(target);
    }
  }
  set_hexpand(options_.expand);
  // The base was handed its own copies of the callback, label and radius, so it needs the new ones
  // too. The face is measured again because the label, icons or height may differ.
  PressScale::setOptions(primarySurface(options_));
  face_.queue_resize();
}

theme::Color PrimaryButton::color() const { return options_.fillColor.value_or(AppColors::accent()); }

// Adds up the label, 26 px for an icon with its gap, 2 px of border and 25 px of padding per side:
// an 80 px label with one icon asks for 80 + 26 + 2 + 50 = 158. With `expand` it asks for 0 and
// leaves the width to the horizontal expansion.
void PrimaryButton::measure(int& width, int& height) {
  height = options_.height;
  const auto style = options_.labelStyle.value_or(AppText::bodyFace(600, 15.5, 17));
  double content = layoutWidth(lineLayout(face_, options_.label, style));
  if (options_.icon) content += kButtonIcon + 9;
  if (options_.trailingIcon) content += kButtonIcon + 9;
  width = options_.expand ? 0 : static_cast<int>(content) + 2 + 50;
}

void PrimaryButton::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  const theme::Color base = color();
  const double radius = options_.radius;
  // A fade of 0 gives full opacity and a fade of 1 gives kPrimaryDisabledOpacity, in a straight
  // line between them.
  const double fadeOpacity = 1.0 - fade_->value() * (1.0 - theme::kPrimaryDisabledOpacity);
  // The layers below overlap, so they are collected in a group and faded as one; fading them one
  // by one would let the lower ones show through. The end of the method tests the same value,
  // which keeps push and pop paired.
  if (fadeOpacity < 1.0) canvas->push_group();

  // The shadow follows the state and not the fade: it goes or returns with the first paint after
  // the change.
  if (isEnabled()) ShadowPainter::shared().paint(canvas->cobj(), 0, 0, width, height, radius, theme::Shadows::control());
  fillRounded(canvas, 0, 0, width, height, radius, {AppColors::lift(base, 0.3), base});
  // Inset by 1 px, so the lifted gradient beneath stays visible as a border. The radius shrinks by
  // the same pixel to keep the corners concentric, 15 inside 16.
  fillRounded(canvas, 1, 1, width - 2, height - 2, radius - 1, AppColors::fill(base));

  const auto ink = primaryInkOn(base);
  const double padding = options_.expand ? 0 : 25;
  double icons = 0;
  if (options_.icon) icons += kButtonIcon + 9;
  if (options_.trailingIcon) icons += kButtonIcon + 9;
  // The reverse of measure(): at width 158 with one icon, 158 - 2 - 50 - 26 leaves the label its
  // 80 px. An expanded button reserves no padding, so its label may run nearly the full width.
  const int labelRoom = static_cast<int>(width - 2 - 2 * padding - icons);
  const auto style = options_.labelStyle.value_or(AppText::bodyFace(600, 15.5, 17)).withColor(ink);
  auto layout = lineLayout(face_, options_.label, style, labelRoom);
  const double labelWidth = layoutWidth(layout);
  // Label and icons are centred as one run. In the 158 px example it starts at 26, and a leading
  // icon moves the label on to 52.
  double x = (width - (labelWidth + icons)) / 2;
  const double iconY = (height - kButtonIcon) / 2;
  if (options_.icon) {
    paintIconAt(canvas, *options_.icon, ink, x, iconY, kButtonIcon, kPrimaryIconStroke);
    x += kButtonIcon + 9;
  }
  showLayout(canvas->cobj(), layout, x, (height - layoutHeight(layout)) / 2);
  x += labelWidth;
  if (options_.trailingIcon) {
    paintIconAt(canvas, *options_.trailingIcon, ink, x + 9, iconY, kButtonIcon, kPrimaryIconStroke);
  }

  if (fadeOpacity < 1.0) {
    canvas->pop_group_to_source();
    canvas->paint_with_alpha(fadeOpacity);
  }
}

// ---- SecondaryButton

SecondaryButton::SecondaryButton(Options options)
    : PressScale(secondarySurface(options)),
      options_(std::move(options)),
      face_([this](int& w, int& h) { measure(w, h); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  set_hexpand(options_.expand);
  add(face_);
  face_.show();
}

// Works like the primary button's measure, with an 8 px icon gap and 21 px of padding per side: a
// 100 px label without an icon asks for 100 + 2 + 42 = 144.
void SecondaryButton::measure(int& width, int& height) {
  height = options_.height;
  const auto style = options_.labelStyle.value_or(AppText::bodyFace(600, 14.5, 16));
  double content = layoutWidth(lineLayout(face_, options_.label, style));
  if (options_.icon) content += kButtonIcon + 8;
  width = options_.expand ? 0 : static_cast<int>(content) + 2 + 42;
}

void SecondaryButton::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  const double radius = options_.radius;
  fillRounded(canvas, 0, 0, width, height, radius, AppColors::litBorder(AppColors::border(), AppColors::edgeLitStrong()));
  fillRounded(canvas, 1, 1, width - 2, height - 2, radius - 1, AppColors::sheen(AppColors::surface3(), 0.05));

  const auto ink = AppColors::textPrimary();
  const auto style = options_.labelStyle.value_or(AppText::bodyFace(600, 14.5, 16)).withColor(ink);
  auto layout = lineLayout(face_, options_.label, style);
  const double labelWidth = layoutWidth(layout);
  const double icon = options_.icon ? kButtonIcon + 8 : 0;
  // At the measured width this gives back border plus padding: (144 - 100) / 2 = 22.
  double x = (width - (labelWidth + icon)) / 2;
  if (options_.icon) {
    paintIconAt(canvas, *options_.icon, ink, x, (height - kButtonIcon) / 2, kButtonIcon);
    x += icon;
  }
  showLayout(canvas->cobj(), layout, x, (height - layoutHeight(layout)) / 2);
}

// ---- DestructiveButton

DestructiveButton::DestructiveButton(Options options)
    : PressScale([&] {
        // The base is built before the members, so this still reads `options` ahead of its move
        // into options_.
        PressScale::Options s;
        s.onTap = options.onPressed;
        s.haptic = true;
        s.focusRadius = 14;
        s.pressedScale = 0.97;
        s.semanticLabel = options.label;
        return s;
      }()),
      options_(std::move(options)),
      face_([](int& w, int& h) { w = 0, h = 48; },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  // The face asks for a width of 0; the expansion is what makes the button spread.
  set_hexpand(true);
  add(face_);
  face_.show();
}

void DestructiveButton::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const auto error = AppColors::error();
  theme::Color ink = error;
  if (options_.filled) {
    fillRounded(canvas, 0, 0, width, height, 14, AppColors::fill(error));
    ink = AppColors::onAccent();
  } else {
    setSourceColor(cr, error.withAlpha(0.13));
    roundedRectangle(cr, 0, 0, width, height, 14);
    cairo_fill(cr);
    setSourceColor(cr, error.withAlpha(0.30));
    cairo_set_line_width(cr, 1);
    // A stroke is centred on its path. Half a pixel inwards, the 1 px line fills the outermost
    // pixels instead of straddling the edge, and 13.5 follows the fill's radius of 14 by the same
    // half.
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 13.5);
    cairo_stroke(cr);
  }
  // Keeps 12 px free on either side: a 200 px button gives its label 176.
  auto layout = lineLayout(face_, options_.label, AppText::bodyFace(600, 13.5, 15).withColor(ink),
                           static_cast<int>(width) - 24);
  showLayout(cr, layout, (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
}

// ---- LinkText

LinkText::LinkText(Options options)
    : PaintedBox(
          [this](int& w, int& h) {
            // Both callbacks are passed to the base before options_ is constructed, so they must
            // not run until construction is over.
            auto layout = lineLayout(*this, options_.text, style());
            w = layoutWidth(layout);
            h = static_cast<int>(style().lineHeight()) + 2;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
            const auto colour = ink();
            auto layout = lineLayout(*this, options_.text, style().withColor(colour));
            showLayout(canvas->cobj(), layout, 0, 0);
            // The underline takes the last pixel of the height asked for above: with a line height
            // of 17 the box is 19 tall and the line covers 18 to 19. It ends with the text, or
            // with the box if that is narrower.
            const double lineY = style().lineHeight() + 1;
            setSourceColor(canvas->cobj(), colour);
            canvas->rectangle(0, lineY, std::min<double>(width, layoutWidth(layout)), 1);
            canvas->fill();
          }),
      options_(std::move(options)) {}

// An explicit colour wins over the palette. AppTextButton leaves the colour out when it is asked
// for the accent, so such a link comes out in textPrimary.
theme::Color LinkText::ink() const {
  if (options_.color) return *options_.color;
  return (options_.palette ? *options_.palette : AppColors::palette()).textPrimary;
}

theme::TextStyle LinkText::style() const { return options_.style.value_or(AppText::bodyFace(600, 12.5, 17)); }

// ---- AppTextButton

AppTextButton::AppTextButton(Options options)
    : PressScale([&] {
        PressScale::Options s;
        s.onTap = options.onTap;
        s.minSize = 34;
        s.semanticLabel = options.semanticLabel ? options.semanticLabel : std::optional(options.label);
        s.isLink = options.isLink;
        s.pressedScale = 0.96;
        return s;
      }()),
      link_({.text = options.label,
             .style = options.style.value_or(AppText::bodyFace(600, 12.5, 17)),
             .color = options.color && *options.color != AppColors::accent() ? options.color : std::nullopt}) {
  link_.set_margin_start(2);
  link_.set_margin_end(2);
  link_.set_margin_top(6);
  link_.set_margin_bottom(6);
  add(link_);
  link_.show();
}

// ---- AppIconButton

AppIconButton::AppIconButton(Options options)
    : PressScale([&] {
        PressScale::Options s;
        s.onTap = options.onTap;
        s.minSize = 34;
        // The tooltip text serves as the accessible label; without one the base gets none.
        s.semanticLabel = options.tooltip;
        s.focusRadius = options.radius;
        s.pressedScale = 0.94;
        return s;
      }()),
      options_(std::move(options)),
      face_([this](int& w, int& h) { w = h = options_.size; },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  add(face_);
  face_.show();
}

theme::Color AppIconButton::background() const { return options_.backgroundColor.value_or(AppColors::surface2()); }

std::optional<theme::Color> AppIconButton::borderColor() const {
  return theme::iconButtonBorder(options_.outlineColor, AppColors::palette());
}

theme::Color AppIconButton::color() const { return options_.iconColor.value_or(AppColors::textPrimary()); }

// The plate keeps its set size and is centred when the face is given more room: size 40 in a 48 px
// wide face starts at x = 4.
void AppIconButton::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double size = options_.size;
  const double x = (width - size) / 2;
  const double y = (height - size) / 2;
  setSourceColor(cr, background());
  roundedRectangle(cr, x, y, size, size, options_.radius);
  cairo_fill(cr);
  // No value here means the plate is left without an outline.
  if (auto border = borderColor()) {
    setSourceColor(cr, *border);
    cairo_set_line_width(cr, 1);
    roundedRectangle(cr, x + 0.5, y + 0.5, size - 1, size - 1, options_.radius - 0.5);
    cairo_stroke(cr);
  }
  if (options_.icon) {
    // The icon is centred in the plate, not in the face: 18 in 40 leaves 11 px all round. Without
    // an icon the bare plate remains.
    paintIconAt(canvas, *options_.icon, color(), x + (size - options_.iconSize) / 2,
                y + (size - options_.iconSize) / 2, options_.iconSize, std::nullopt, background());
  }
}

// The content is a member: it leaves the surface before the members go. A managed button is deleted after the
// toolkit has already destroyed it (and its content with it): then there is nothing left to take out.
PrimaryButton::~PrimaryButton() {
  if (gobj()) remove();
}
SecondaryButton::~SecondaryButton() {
  if (gobj()) remove();
}
DestructiveButton::~DestructiveButton() {
  if (gobj()) remove();
}
AppTextButton::~AppTextButton() {
  if (gobj()) remove();
}
AppIconButton::~AppIconButton() {
  if (gobj()) remove();
}

}  // namespace zelvo::ui
