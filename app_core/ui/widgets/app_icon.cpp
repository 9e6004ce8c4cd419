/*
 * Draws an icon in a given colour or, without one, in the widget's text colour. Changes to the
 * look go through update, which builds a fresh painter and queues a redraw only if that painter
 * asks for one. Given colours belong to the palette in colorsUnder_ and are translated to the same
 * role once the brightness differs. The spec is held by pointer, so it must outlive its use by the
 * icon.
 */
#include "ui/widgets/app_icon.h"

#include <gtkmm/stylecontext.h>

#include "core/theme/app_colors.h"
#include "core/theme/palette_roles.h"

namespace zelvo::ui {

AppIcon::AppIcon(const IconSpec& spec, int size, std::optional<theme::Color> color, std::optional<double> strokeWidth,
                 std::optional<theme::Color> knockout)
    : spec_(&spec),
      size_(size),
      color_(color),
      strokeWidth_(strokeWidth),
      knockout_(knockout),
      colorsUnder_(theme::AppColors::palette()) {
  set_size_request(size_, size_);
  // Centring keeps the allocation at the requested size; filling would stretch the width that
  // on_draw paints at.
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  painter_ = makePainter();
  // The text colour can differ by state (insensitive, hovered).
  signal_state_flags_changed().connect([this](Gtk::StateFlags) { update(); });
}

void AppIcon::setSpec(const IconSpec& spec) {
  spec_ = &spec;
  update();
}

void AppIcon::setIconSize(int size) {
  if (size == size_) return;
  size_ = size;
  set_size_request(size_, size_);
  // The size is no part of the painter, so update would not notice this change.
  queue_draw();
}

void AppIcon::setColor(std::optional<theme::Color> color) {
  // Both stored colours share one palette record, so the other one is carried over before a colour
  // of the current palette comes in.
  rebaseColors();
  color_ = color;
  update();
}

void AppIcon::setStrokeWidth(std::optional<double> strokeWidth) {
  strokeWidth_ = strokeWidth;
  update();
}

void AppIcon::setKnockout(std::optional<theme::Color> knockout) {
  rebaseColors();
  knockout_ = knockout;
  update();
}

IconPainter AppIcon::makePainter() {
  const theme::AppPalette& now = theme::AppColors::palette();
  const auto shown = [&](theme::Color given) {
    return now.brightness == colorsUnder_.brightness ? given : theme::sameRoleIn(colorsUnder_, now, given);
  };
  theme::Color color;
  if (color_) {
    color = shown(*color_);
  } else {
    const Gdk::RGBA text = get_style_context()->get_color(get_state_flags());
    color = {text.get_red(), text.get_green(), text.get_blue(), text.get_alpha()};
  }
  const theme::Color knockout = knockout_ ? shown(*knockout_) : defaultIconKnockout();
  return {spec_, color, color, knockout, strokeWidth_.value_or(spec_->strokeWidth)};
}

void AppIcon::rebaseColors() {
  const theme::AppPalette& now = theme::AppColors::palette();
  if (now.brightness == colorsUnder_.brightness) return;
  if (color_) color_ = theme::sameRoleIn(colorsUnder_, now, *color_);
  if (knockout_) knockout_ = theme::sameRoleIn(colorsUnder_, now, *knockout_);
  // The record moves last, since both translations above start from the old palette.
  colorsUnder_ = now;
}

void AppIcon::update() {
  IconPainter next = makePainter();
  if (next.shouldRepaint(painter_)) {
    painter_ = next;
    queue_draw();
  }
}

void AppIcon::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  update();
}

bool AppIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // A palette swap draws every widget again; the given colours are restated here, whether or not the style changed.
  painter_ = makePainter();
  painter_.paint(canvas, get_allocated_width());
  return true;
}

}  // namespace zelvo::ui
