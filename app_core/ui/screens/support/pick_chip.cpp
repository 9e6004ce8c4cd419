/*
 * Draws a pill-shaped chip whose measuring and painting callbacks share the same paddings, gaps
 * and label style, so the width asked for is the width the content needs. The presence of a tap
 * action, decided at construction, settles whether the face sits inside a press wrapper with a
 * chevron or directly in the chip as a plain label for assistive tools.
 */
#include "ui/screens/support/pick_chip.h"

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/file_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr int kPickChipHeight = 34;
constexpr int kPadding = 12;
constexpr int kPickIconSize = 13;
constexpr int kPickIconGap = 6;
constexpr int kLabelMax = 220;
constexpr int kChevronGap = 5;
constexpr int kChevronSize = 12;

// Shared by measuring and painting: a different face or size in either would make the label
// overflow or be cut short.
theme::TextStyle labelStyle(theme::Color color) { return AppText::bodyFace(600, 12, 16).withColor(color); }

}  // namespace

PickChipLook pickChipLook(bool attention, bool error) {
  if (error) return {AppColors::error(), AppColors::error()};
  if (attention) return {AppColors::warning().withAlphaScaled(0.5), AppColors::warning()};
  return {AppColors::divider(), AppColors::textPrimary()};
}

// options_ is declared before face_, so it is ready when the callbacks read it. With an icon and
// an action, an 80 pixel label asks for 24 + 80 + 19 + 17 = 140 pixels; a label at its limit of
// 220 asks for 280.
PickChip::PickChip(Options options)
    : options_(std::move(options)),
      face_(
          [this](int& width, int& height) {
            auto label = lineLayout(*this, options_.label, labelStyle(AppColors::textPrimary()), kLabelMax);
            width = kPadding * 2 + std::min(layoutWidth(label), kLabelMax);
            if (options_.icon) width += kPickIconSize + kPickIconGap;
            if (options_.onTap) width += kChevronGap + kChevronSize;
            height = kPickChipHeight;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            paint(canvas, width, height);
          }) {
  set_visible_window(false);
  set_halign(Gtk::ALIGN_START);
  if (options_.onTap) {
    press_ = std::make_unique<PressScale>(PressScale::Options{.onTap = options_.onTap,
                                                              .semanticLabel = options_.label,
                                                              .minSize = kPickChipHeight,
                                                              .focusRadius = kPickChipHeight / 2.0});
    press_->add(face_);
    add(*press_);
  } else {
    add(face_);
    if (auto accessible = get_accessible()) {
      accessible->set_role(Atk::ROLE_LABEL);
      accessible->set_name(options_.label);
    }
  }
  show_all();
}

// Takes the child out of the press wrapper before the wrapper is destroyed, because face_ is a
// member of the chip and outlives press_.
PickChip::~PickChip() {
  if (press_) press_->remove();
}

void PickChip::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const PickChipLook look = pickChipLook(options_.attention, options_.error);
  // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp, and
  // the path is kept after the fill so the stroke follows the same edge.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, (height - 1) / 2);
  setSourceColor(cr, AppColors::surface1());
  cairo_fill_preserve(cr);
  setSourceColor(cr, look.border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  double x = kPadding;
  if (options_.icon) {
    paintIconAt(canvas, *options_.icon, AppColors::textSecondary(), x, (height - kPickIconSize) / 2, kPickIconSize);
    x += kPickIconSize + kPickIconGap;
  }
  const double chevron = options_.onTap ? kChevronGap + kChevronSize : 0;
  // The label gets what the other parts leave. At 140 pixels with icon and chevron that is 140 -
  // 31 - 12 - 17 = 80, matching the measurement; a narrower allocation shrinks the label, never
  // below zero.
  const int room = std::clamp(static_cast<int>(width - x - kPadding - chevron), 0, kLabelMax);
  auto label = lineLayout(*this, options_.label, labelStyle(look.text), room);
  showLayout(cr, label, x, (height - layoutHeight(label)) / 2);
  if (options_.onTap) {
    paintIconAt(canvas, icons::chevronDown, AppColors::textMuted(), width - kPadding - kChevronSize,
                (height - kChevronSize) / 2, kChevronSize);
  }
}

}  // namespace zelvo::ui
