/*
 * Draws the closed faces of two dropdown controls, each a press surface holding one painted box
 * with an outline, a line of text and a chevron. The owner's state comes in through setLook(),
 * which stores it and queues a redraw; paint() reads it later. The pill is as wide as its text and
 * so is measured again after a change, while the select field has a fixed size.
 */
#include "ui/widgets/select_controls.h"

#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/trim.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/menu_marks.h"

namespace zelvo::ui::detail {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kRadius = 10;
constexpr double kGap = 6;

constexpr int kPillHeight = 28;
constexpr double kPillInset = 10;
constexpr double kPillChevron = 12;

constexpr int kFieldWidth = 232;
constexpr int kFieldHeight = 32;
constexpr double kFieldInsetLeft = 11;
constexpr double kFieldInsetRight = 8;
constexpr double kFieldChevron = 13;

theme::TextStyle pillText() { return AppText::bodyFace(600, 12, 13).withSize(11.5); }
theme::TextStyle fieldText() { return AppText::bodyFace(500, 12.5, 17); }

void outlinedBox(cairo_t* cr, double width, double height, theme::Color fill, theme::Color border) {
  setSourceColor(cr, fill);
  // The fill covers the full box and the outline is laid over its edge, set in by half a pixel so
  // that the 1 px line stays sharp. A translucent border, as in the chosen pill, therefore mixes
  // with the fill.
  roundedRectangle(cr, 0, 0, width, height, kRadius);
  cairo_fill(cr);
  setSourceColor(cr, border);
  cairo_set_line_width(cr, 1);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kRadius - 0.5);
  cairo_stroke(cr);
}

PressScale::Options pillSurface(std::string label, std::function<void()> onPress) {
  PressScale::Options options;
  options.onTap = std::move(onPress);
  options.pressedScale = 0.99;
  options.focusRadius = kRadius;
  options.semanticLabel = std::move(label);
  return options;
}

}  // namespace

// ---- DropdownPill

DropdownPill::DropdownPill(std::string label, std::function<void()> onPress)
    : PressScale(pillSurface(std::move(label), std::move(onPress))),
      face_([this](int& w, int& h) { measure(w, h); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  add(face_);
  face_.show();
}

// The face leaves the surface before it is destroyed, not while the surface still holds it.
DropdownPill::~DropdownPill() { remove(); }

void DropdownPill::setLook(std::string text, bool chosen) {
  text_ = std::move(text);
  chosen_ = chosen;
  // The width depends on the text; the redraw is asked for as well because a change of chosen_
  // alone alters only the colours.
  face_.queue_resize();
  face_.queue_draw();
}

void DropdownPill::measure(int& width, int& height) {
  const int text = layoutWidth(lineLayout(face_, text_, pillText()));
  // Inset, text, gap, chevron, inset: a text 50 px wide gives 20 + 50 + 6 + 12 = 88. paint() takes
  // the same parts off again, so change both together.
  width = static_cast<int>(2 * kPillInset + text + kGap + kPillChevron);
  height = kPillHeight;
}

void DropdownPill::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  if (chosen_) {
    outlinedBox(cr, width, height, AppColors::accentSoft(), AppColors::accent().withAlpha(0.35));
  } else {
    outlinedBox(cr, width, height, AppColors::surface1(), AppColors::divider());
  }
  const auto ink = chosen_ ? AppColors::accent() : AppColors::textSecondary();
  const auto chevron = chosen_ ? AppColors::accent() : AppColors::textMuted();
  // At the measured width the text gets back just its own size, 88 - 20 - 6 - 12 = 50; a narrower
  // allocation leaves it less.
  const int room = static_cast<int>(width - 2 * kPillInset - kGap - kPillChevron);
  auto layout = lineLayout(face_, text_, pillText().withColor(ink), room);
  showLayout(cr, layout, kPillInset, (height - layoutHeight(layout)) / 2);
  // The chevron follows the end of the text, not the right edge of the box.
  paintIconAt(canvas, dropdownChevron(), chevron, kPillInset + layoutWidth(layout) + kGap,
              (height - kPillChevron) / 2, kPillChevron);
}

// ---- SelectField

SelectField::SelectField(std::function<void()> onPress)
    : PressScale(PressScale::Options{}),
      onPress_(std::move(onPress)),
      face_(
          [](int& w, int& h) {
            w = kFieldWidth;
            h = kFieldHeight;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  add(face_);
  face_.show();
}

// face_ is a member and would be destroyed before the PressScale base that still holds it.
SelectField::~SelectField() { remove(); }

void SelectField::setLook(const std::string& label, std::string text, bool enabled) {
  text_ = std::move(text);
  enabled_ = enabled;
  // The constructor gives the surface empty options, so the press handler first arrives here: call
  // setLook() before the field is used. onPress_ is copied, not moved, because later calls need it
  // again.
  PressScale::Options options;
  options.onTap = onPress_;
  options.pressedScale = 1;
  options.focusRadius = kRadius;
  options.enabled = enabled;
  // Trimming drops the joining space when the label or the text is empty.
  options.semanticLabel = std::string(trimWhitespace(label + " " + text_));
  setOptions(std::move(options));
  // No resize is needed, as the size does not depend on the text.
  face_.queue_draw();
}

void SelectField::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  outlinedBox(cr, width, height, AppColors::surface1(), AppColors::border());
  const auto ink = enabled_ ? AppColors::textPrimary() : AppColors::textDisabled();
  // At the full width the text has 232 - 11 - 8 - 6 - 13 = 194 px. Unlike the pill's, the chevron
  // is pinned to the right edge, and it keeps its colour when the field is disabled.
  const int room = static_cast<int>(width - kFieldInsetLeft - kFieldInsetRight - kGap - kFieldChevron);
  auto layout = lineLayout(face_, text_, fieldText().withColor(ink), room);
  showLayout(cr, layout, kFieldInsetLeft, (height - layoutHeight(layout)) / 2);
  paintIconAt(canvas, selectBoxChevron(), AppColors::textMuted(), width - kFieldInsetRight - kFieldChevron,
              (height - kFieldChevron) / 2, kFieldChevron);
}

}  // namespace zelvo::ui::detail
