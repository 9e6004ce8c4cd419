/*
 * Paints a phone's time strip and status dot, and wraps both as widgets. The free paint functions
 * work on a given cairo context, and DeviceTimeBar draws through the strip one, so a list canvas
 * gets the same picture. Both widgets are refreshed through setPhone, which reads the clock at
 * that moment, so the wording changes only when the owner calls it again. The clock is held by
 * reference and must outlive the widgets.
 */
#include "ui/widgets/device_meta.h"

#include <atk/atk.h>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "ui/runtime/tooltip.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

// Top corners square, bottom corners rounded.
void footShape(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // A strip 100 wide and 17 high limits a radius of 12 to 8.5, so the arcs cannot rise above its
  // middle.
  radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + width, y);
  // cairo_arc joins the current point to its start by a line, which draws the right and bottom
  // edges.
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_close_path(cr);
}

void hideFromAccessibility(Gtk::Widget& widget) {
  if (auto accessible = widget.get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
}

}  // namespace

void paintDeviceTimeBar(cairo_t* cr, Gtk::Widget& on, const theme::TimeStripLook& look, double x, double y,
                        double width, double cornerRadius) {
  cairo_save(cr);
  footShape(cr, x, y, width, look.height, cornerRadius);
  setSourceColor(cr, theme::TimeStripLook::ground);
  cairo_fill(cr);
  const int room = static_cast<int>(std::floor(width - 2 * theme::TimeStripLook::sidePadding));
  // Narrower than its two paddings, the strip has negative room, which is taken as 0.
  auto layout = lineLayout(on, look.label, look.text, std::max(room, 0));
  layout->set_alignment(Pango::ALIGN_CENTER);
  showLayout(cr, layout, x + theme::TimeStripLook::sidePadding, y + (look.height - layoutHeight(layout)) / 2);
  cairo_restore(cr);
}

void paintDeviceStatusDot(cairo_t* cr, const models::CloudPhone& phone, double x, double y, double turn, Instant now) {
  paintConditionMark(cr, theme::conditionMarkOf(phone, theme::AppColors::palette(), now), x, y, turn);
}

// ---- DeviceTimeBar

DeviceTimeBar::DeviceTimeBar(const models::CloudPhone& phone, models::TimeLabelForm form, double cornerRadius,
                             const Clock& clock)
    : PaintedBox(
          [this](int& width, int& height) {
            width = 0;
            height = look_ ? static_cast<int>(look_->height) : 0;
            if (!look_) return;
            width = layoutWidth(lineLayout(*this, look_->label, look_->text)) +
                    static_cast<int>(2 * theme::TimeStripLook::sidePadding);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
            if (look_) paintDeviceTimeBar(canvas->cobj(), *this, *look_, 0, 0, width, cornerRadius_);
          }),
      form_(form),
      cornerRadius_(cornerRadius),
      clock_(clock) {
  // A show_all on a parent would otherwise reveal the strip that setPhone has hidden for a phone
  // without a label.
  set_no_show_all(true);
  hideFromAccessibility(*this);
  setPhone(phone);
}

void DeviceTimeBar::setPhone(const models::CloudPhone& phone) {
  auto look = theme::timeStripLookOf(phone, form_, clock_.now());
  // An unchanged look skips the new layout pass; visibility is set either way.
  if (look != look_) {
    look_ = std::move(look);
    queue_resize();
  }
  set_visible(look_.has_value());
}

bool DeviceTimeBar::applies(const models::CloudPhone& phone, Instant now) {
  return models::deviceTimeLeftLabel(phone, models::TimeLabelForm::shortForm, now).has_value();
}

// The label gives way with an ellipsis, so the strip can be as narrow as its padding.
void DeviceTimeBar::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The base fills in both widths, and then the minimum alone is replaced.
  PaintedBox::get_preferred_width_vfunc(minimum, natural);
  minimum = look_ ? static_cast<int>(2 * theme::TimeStripLook::sidePadding) : 0;
}

// ---- DeviceStatusDot

DeviceStatusDot::DeviceStatusDot(const models::CloudPhone& phone, const Clock& clock)
    : clock_(clock),
      indicator_(phone, clock),
      tooltip_(&Tooltip::attach(*this, models::deviceStatusSentence(phone, clock.now()), kTooltipDelay)) {
  set_visible_window(false);
  add(indicator_);
  indicator_.show();
  // The dot carries the sentence as its accessible name, so the indicator inside is marked
  // redundant.
  hideFromAccessibility(indicator_);
  if (auto accessible = get_accessible()) {
    accessible->set_role(Atk::ROLE_IMAGE);
    accessible->set_name(tooltip_->text());
  }
}

DeviceStatusDot::~DeviceStatusDot() = default;

void DeviceStatusDot::setPhone(const models::CloudPhone& phone) {
  indicator_.setPhone(phone);
  const Glib::ustring sentence = models::deviceStatusSentence(phone, clock_.now());
  // The indicator has been updated by now; equal wording just saves touching the tooltip and the
  // accessible name, which have to match.
  if (sentence == tooltip_->text()) return;
  tooltip_->setText(sentence);
  if (auto accessible = get_accessible()) accessible->set_name(sentence);
}

const Glib::ustring& DeviceStatusDot::sentence() const { return tooltip_->text(); }

}  // namespace zelvo::ui
