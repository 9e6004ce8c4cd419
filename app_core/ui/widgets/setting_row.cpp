#include "ui/widgets/setting_row.h"

#include <atkmm/object.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/chip_switch.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

void plainLabel(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_use_markup(false);
}

}  // namespace

SettingRow::SettingRow(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), enabled_(options.enabled), control_(std::move(options.control)) {
  plainLabel(title_);
  title_.set_text(options.title);
  styleTitle();
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  if (options.description) {
    description_.emplace(*options.description);
    plainLabel(*description_);
    description_->set_margin_top(2);
    applyTextStyle(*description_, AppText::bodyFace(400, 11.5, 11.5 * 1.4, {.color = AppColors::textMuted()}));
    column_.pack_start(*description_, Gtk::PACK_SHRINK);
  }
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.show_all();
  if (auto* toggle = dynamic_cast<AppSwitch*>(control_.get())) {
    // The switch is announced by the row's title.
    if (auto accessible = toggle->get_accessible()) accessible->set_name(options.title);
  }
  control_->show();
  layout_ = std::make_unique<LabelAndControl>(column_, *control_);
  layout_->set_margin_top(9);
  layout_->set_margin_bottom(9);
  pack_start(*layout_, Gtk::PACK_SHRINK);
  layout_->show();
}

SettingRow::~SettingRow() = default;

void SettingRow::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  styleTitle();
}

void SettingRow::styleTitle() {
  applyTextStyle(title_, AppText::bodyFace(500, 13.5, 17,
                                           {.color = enabled_ ? AppColors::textPrimary() : AppColors::textDisabled()}));
}

}  // namespace zelvo::ui
