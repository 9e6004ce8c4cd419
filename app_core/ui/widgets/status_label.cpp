/*
 * Measures and paints one line of text that may be squeezed to no width, and joins such a line to
 * a coloured dot. The line asks for its style on every measure and paint, so it needs no notice of
 * a palette change. The dot holds a plain colour instead, so a palette callback hands it a new
 * one.
 */
#include "ui/widgets/status_label.h"

#include <atk/atk.h>

#include "core/theme/app_colors.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

ShrinkingLine::ShrinkingLine(std::string text, std::function<theme::TextStyle()> style)
    : PaintedBox(
          [this](int& width, int& height) {
            auto layout = lineLayout(*this, text_, style_());
            width = layoutWidth(layout);
            height = layoutHeight(layout);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            // Laid out again at the width really given, which is what cuts the text; the measuring
            // pass above sets no width.
            auto layout = lineLayout(*this, text_, style_(), static_cast<int>(width));
            showLayout(canvas->cobj(), layout, 0, (height - layoutHeight(layout)) / 2);
          }),
      text_(std::move(text)),
      style_(std::move(style)) {}

void ShrinkingLine::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  queue_resize();
}

void ShrinkingLine::get_preferred_width_vfunc(int& minimum, int& natural) const {
  PaintedBox::get_preferred_width_vfunc(minimum, natural);
  // The natural width stays that of the full text.
  minimum = 0;
}

StatusLabel::StatusLabel(std::string label, ColorOf colour, StyleOf style)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6),
      dot_(std::make_unique<StatusDot>(StatusDot::Options{.color = colour(), .size = 7, .pulse = false})),
      text_(std::move(label), [style = std::move(style)] {
        theme::TextStyle shown = style();
        if (shown.color.alpha == 0) shown = shown.withColor(theme::AppColors::textSecondary());
        return shown;
      }) {
  // The dot keeps its colour: asked again when the palette changes.
  paletteChanged_ = onPaletteChanged([dot = dot_.get(), colour = std::move(colour)] { dot->setColor(colour()); });
  dot_->set_valign(Gtk::ALIGN_CENTER);
  text_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(*dot_, false, false);
  pack_start(text_, true, true);
  text_.set_halign(Gtk::ALIGN_FILL);
  show_all();
  // Marked redundant so that a screen reader passes over the dot.
  if (auto accessible = dot_->get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
  if (auto accessible = get_accessible()) {
    accessible->set_role(Atk::ROLE_LABEL);
    // Read back from text_, as label was moved from above.
    accessible->set_name(text_.text());
  }
}

StatusLabel::~StatusLabel() = default;

}  // namespace zelvo::ui
