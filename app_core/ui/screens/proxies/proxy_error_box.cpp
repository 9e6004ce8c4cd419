#include "ui/screens/proxies/proxy_error_box.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/announce.h"

namespace zelvo::ui {

using theme::AppColors;

ProxyErrorBox::ProxyErrorBox(std::string message) {
  set_name("proxy-error-box");
  set_visible_window(false);
  set_app_paintable(true);
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label_.set_margin_start(14);
  label_.set_margin_end(14);
  label_.set_margin_top(12);
  label_.set_margin_bottom(12);
  label_.set_selectable(false);
  applyTextStyle(label_, theme::AppText::bodyFace(500, 13, 18, {.color = AppColors::error()}));
  add(label_);
  label_.show();
  setMessage(std::move(message));
}

void ProxyErrorBox::setMessage(std::string message) {
  if (message == message_ && !label_.get_text().empty()) return;
  message_ = std::move(message);
  label_.set_text(message_);
  if (auto accessible = get_accessible()) accessible->set_name(message_);
  announced_ = false;
  if (get_mapped()) announceOnce();
}

void ProxyErrorBox::on_map() {
  Gtk::EventBox::on_map();
  announceOnce();
}

void ProxyErrorBox::announceOnce() {
  if (announced_ || message_.empty()) return;
  announced_ = true;
  announce(*this, message_);
}

bool ProxyErrorBox::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 12);
  setSourceColor(cr, AppColors::error().withAlpha(0.10));
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::error().withAlpha(0.35));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
