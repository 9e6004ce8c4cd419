/*
 * Assembles one settings line from the inside out: the labels go into a column, the column and the
 * control into a LabelAndControl, and that into an InfoHost when there is an info text. The
 * constructor does all of this once, and setEnabled() afterwards only recolours the title. The row
 * owns the control, which must not be null.
 */
#include "ui/widgets/setting_row.h"

#include <atkmm/object.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/info_tip.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

void plainLabel(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Characters such as & and < in a text are shown as they are.
  label.set_use_markup(false);
}

}  // namespace

SettingRow::SettingRow(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), enabled_(options.enabled), control_(std::move(options.control)) {
  plainLabel(title_);
  title_.set_text(options.title);
  styleTitle();
  if (options.info) {
    infoTitle_ = std::make_unique<InfoLabel>(title_, titleStyle());
    column_.pack_start(*infoTitle_, Gtk::PACK_SHRINK);
  } else {
    column_.pack_start(title_, Gtk::PACK_SHRINK);
  }
  if (options.description) {
    description_.emplace(*options.description);
    plainLabel(*description_);
    description_->set_margin_top(2);
    applyTextStyle(*description_, AppText::bodyFace(400, 11.5, 11.5 * 1.4, {.color = AppColors::textMuted()}));
    column_.pack_start(*description_, Gtk::PACK_SHRINK);
  }
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.show_all();
  // Null for other kinds of control. A switch carries the info text as its accessible description,
  // so the InfoHost below gets false as its last argument.
  auto* toggle = dynamic_cast<AppSwitch*>(control_.get());
  if (toggle != nullptr) {
    // The switch is announced by the row's title, the info text as its hint.
    if (auto accessible = toggle->get_accessible()) {
      accessible->set_name(options.title);
      if (options.info) accessible->set_description(*options.info);
    }
  }
  control_->show();
  layout_ = std::make_unique<LabelAndControl>(column_, *control_);
  layout_->set_margin_top(9);
  layout_->set_margin_bottom(9);
  if (options.info) {
    infoHost_ = std::make_unique<InfoHost>(options.title, *options.info, *layout_, toggle == nullptr);
    pack_start(*infoHost_, Gtk::PACK_SHRINK);
    infoHost_->show();
  } else {
    pack_start(*layout_, Gtk::PACK_SHRINK);
  }
  layout_->show();
}

SettingRow::~SettingRow() {
  // The title and the layout are members of the row, so their wrappers let go of them before the
  // members are destroyed.
  if (infoTitle_) infoTitle_->remove(title_);
  if (infoHost_) infoHost_->remove();
}

void SettingRow::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The control itself is not touched here.
  styleTitle();
}

theme::TextStyle SettingRow::titleStyle() const {
  return AppText::bodyFace(500, 13.5, 17, {.color = enabled_ ? AppColors::textPrimary() : AppColors::textDisabled()});
}

void SettingRow::styleTitle() { applyTextStyle(title_, titleStyle()); }

}  // namespace zelvo::ui
