/*
 * Draws the buttons and bars along the top of a pane. A button's width comes from its measured
 * label or from a fixed icon-only width, and its face is painted from a set of colours chosen by
 * its state. The bar puts its leading elements in a row that can scroll sideways and its trailing
 * elements after it. The pinned variant stacks a replaceable toolbar above a body that scrolls
 * vertically. The bars own the widgets they are given.
 */
#include "ui/widgets/pane_toolbar.h"

#include <cmath>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;
using namespace layout;

// The colours of one button state. The solid fill counts only when there is no gradient.
struct ButtonLook {
  std::optional<theme::VerticalGradient> gradient;
  theme::Color fill;
  theme::Color border;
  theme::Color icon;
  theme::Color label;
};

// Primary is tested first, so a button that is both primary and active looks primary. The enabled
// flag does not change the colours chosen here.
ButtonLook lookOf(const ToolbarButton::Options& options) {
  if (options.primary) {
    const auto ink = AppColors::onAccent();
    return {AppColors::fill(AppColors::accent()), AppColors::accent(), AppColors::accent().withAlpha(0.5), ink, ink};
  }
  if (options.active) {
    const auto ink = AppColors::accent();
    return {std::nullopt, AppColors::accentSoft(), AppColors::accent().withAlpha(0.35), ink, ink};
  }
  return {std::nullopt, AppColors::surface1(), AppColors::divider(), AppColors::textSecondary(),
          AppColors::textPrimary()};
}

PressScale::Options surfaceOptions(const ToolbarButton::Options& options) {
  return {.onTap = options.onTap,
          .pressedScale = 0.99,
          .hoverTint = true,
          .enabled = options.enabled,
          .semanticLabel = options.label,
          .focusRadius = kToolbarButtonRadius,
          .tabStop = true};
}

}  // namespace

ToolbarButton::ToolbarButton(Options options)
    : PressScale(surfaceOptions(options)),
      button_(std::move(options)),
      face_(
          [this](int& width, int& height) {
            // Measures the label with the same style that paint uses, so the two agree on its
            // width. The result is rounded up, as rounding 71.2 down to 71 would leave the label
            // too little room.
            const double drawn = button_.showLabel
                                     ? toolbarButtonDrawnWidth(layoutWidth(lineLayout(*this, button_.label, labelStyle())))
                                     : kToolbarIconButtonWidth;
            width = static_cast<int>(std::ceil(drawn));
            height = static_cast<int>(kToolbarButtonHeight);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            paint(canvas, width, height);
          }) {
  add(face_);
  face_.show();
}

theme::TextStyle ToolbarButton::labelStyle() { return AppText::bodyFace(600, 12, 13).withSize(11.5); }

// Needs a widget because the label is laid out in that widget's text context. An owner can
// therefore ask for a width before the button itself exists.
double ToolbarButton::measure(Gtk::Widget& context, const std::string& label, double extra) {
  return toolbarButtonWidth(layoutWidth(lineLayout(context, label, labelStyle())), extra);
}

double ToolbarButton::widthOf(Gtk::Widget& context, const std::string& label, bool showLabel) {
  return showLabel ? measure(context, label) : kToolbarIconButtonWidth;
}

void ToolbarButton::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const auto look = lookOf(button_);
  // A stroke is centred on its path, so the path moves in by half the border to keep the whole
  // stroke inside the face. The radius shrinks by the same half, so the outer corner keeps
  // kToolbarButtonRadius.
  const double half = kToolbarButtonBorder / 2;
  roundedRectangle(cr, half, half, width - kToolbarButtonBorder, height - kToolbarButtonBorder,
                   kToolbarButtonRadius - half);
  if (look.gradient) {
    setSourceGradient(cr, *look.gradient, 0, height);
  } else {
    setSourceColor(cr, look.fill);
  }
  // Keeps the path after filling, so the border below follows exactly the same outline.
  cairo_fill_preserve(cr);
  setSourceColor(cr, look.border);
  cairo_set_line_width(cr, kToolbarButtonBorder);
  cairo_stroke(cr);

  const double padding = button_.showLabel ? kToolbarButtonPadding : kToolbarIconButtonPadding;
  double x = kToolbarButtonBorder + padding;
  if (button_.icon) {
    paintIconAt(canvas, *button_.icon, look.icon, x, (height - kToolbarIconSize) / 2, kToolbarIconSize);
  }
  if (!button_.showLabel) return;
  // Moves past the icon's place even when there is no icon, so the label starts at the same x in
  // both cases.
  x += kToolbarIconSize + kToolbarIconLabelGap;
  auto layout = lineLayout(*this, button_.label, labelStyle().withColor(look.label));
  showLayout(cr, layout, x, (height - layoutHeight(layout)) / 2);
}

PaneToolbar::PaneToolbar(std::vector<std::unique_ptr<Gtk::Widget>> leading,
                         std::vector<std::unique_ptr<Gtk::Widget>> trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), leading_(std::move(leading)), trailing_(std::move(trailing)) {
  set_size_request(-1, static_cast<int>(kPaneToolbarHeight));
  for (auto& element : leading_) {
    // The last leading element gets the gap too, which keeps it apart from the first trailing one.
    element->set_margin_end(static_cast<int>(kPaneToolbarGap));
    element->set_valign(Gtk::ALIGN_CENTER);
    leadingRow_.pack_start(*element, false, false);
  }
  // No scroll bar: the row moves with the wheel or the touchpad when it does not fit.
  scroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  scroller_.add(leadingRow_);
  scroller_.set_valign(Gtk::ALIGN_FILL);
  // The scroller takes all the spare width, which pushes the trailing elements to the right end.
  // They are packed from the start, so they appear in the order of the list.
  pack_start(scroller_, true, true);
  for (auto& element : trailing_) {
    element->set_margin_start(static_cast<int>(kPaneToolbarGap));
    element->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*element, false, false);
  }
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.set_margin_start(static_cast<int>(kPaneToolbarPadding));
  // The right-hand padding belongs to whichever widget comes last: the scroller, or the final
  // trailing element.
  if (trailing_.empty()) {
    scroller_.set_margin_end(static_cast<int>(kPaneToolbarPadding));
  } else {
    trailing_.back()->set_margin_end(static_cast<int>(kPaneToolbarPadding));
  }
  show_all();
}

PaneToolbar::~PaneToolbar() = default;

// Paints the background, then a 1 px divider along the bottom edge, and lets the box draw its
// children last so they end up on top.
bool PaneToolbar::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  setSourceColor(cr, AppColors::bg());
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, 0, height - 1, width, 1);
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

SliverPinnedToolbar::SliverPinnedToolbar(std::unique_ptr<Gtk::Widget> child, std::unique_ptr<Gtk::Widget> body)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), body_(std::move(body)) {
  // With no horizontal scrolling the body is fitted to the pane's width and moves only up and
  // down.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(*body_);
  pack_end(scroller_, true, true);
  setChild(std::move(child));
  show_all();
}

SliverPinnedToolbar::~SliverPinnedToolbar() = default;

// The child must not be null, as it is used right after the move. The old toolbar leaves the box
// before the assignment destroys it; on the first call, from the constructor, there is none to
// remove.
void SliverPinnedToolbar::setChild(std::unique_ptr<Gtk::Widget> child) {
  if (child_) remove(*child_);
  child_ = std::move(child);
  child_->set_size_request(-1, static_cast<int>(kPaneToolbarHeight));
  pack_start(*child_, false, false);
  // Puts the toolbar ahead of the scroller, which was added to the box earlier.
  reorder_child(*child_, 0);
  child_->show();
}

}  // namespace zelvo::ui
