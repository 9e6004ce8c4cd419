/*
 * A bottom bar that paints its own background and top line and holds one button, whose press calls
 * the given action with the bar as its argument. An empty action makes the press do nothing.
 */
#include "ui/screens/support/support_compose_bar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/checkout_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

SupportComposeButton::SupportComposeButton(std::function<void(Gtk::Widget&)> onCompose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onCompose_(std::move(onCompose)) {
  set_name("support-compose-bar");
  button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = "New conversation",
      .onPressed = [this] { if (onCompose_) onCompose_(*this); },
      .icon = &icons::plusSign,
      .height = 48,
      .radius = 14,
      .expand = true,
      .labelStyle = AppText::bodyFace(600, 13.5, 18)});
  set_margin_start(0);
  // With the button's height of 48, these margins make the bar 76 high.
  button_->set_margin_start(20);
  button_->set_margin_end(20);
  button_->set_margin_top(12);
  button_->set_margin_bottom(16);
  pack_start(*button_, false, false);
  show_all();
}

// Defined here because destroying the unique_ptr needs the full PrimaryButton, which the header
// only declares.
SupportComposeButton::~SupportComposeButton() = default;

// The background and line come first, since the base class then draws the button over them.
bool SupportComposeButton::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  setSourceColor(cr, AppColors::bg());
  cairo_paint(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, 0, 0, get_allocated_width(), 1);
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
