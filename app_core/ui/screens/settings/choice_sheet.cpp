/*
 * Shows one-of-several rows in a modal sheet and delivers the tapped row's index:
 * showChoiceSheet() wraps the list in an app sheet, and a tap pops that modal with the index the
 * returned future gives.
 */
#include "ui/screens/settings/choice_sheet.h"

#include "core/theme/app_colors.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

ChoiceSheet::ChoiceSheet(const std::string& title, std::vector<ChoiceLine> lines, std::size_t current)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), current_(current) {
  setSheetTitle(title_, title);
  pack_start(title_, false, false);
  check_ = std::make_unique<AppIcon>(icons::checkMark, 16, theme::AppColors::accent());
  SettingsGroup::Options group;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The single check goes to the row at the current index; an index past the end leaves every
    // row unchecked.
    SettingsRow::Options row{.title = lines[i].label,
                             .subtitle = lines[i].description,
                             .trailing = i == current ? check_.get() : nullptr,
                             .onTap = [this, i] { popModal(*this, i); }};
    rows_.push_back(std::make_unique<SettingsRow>(std::move(row)));
    group.children.push_back(rows_.back().get());
  }
  group_ = std::make_unique<SettingsGroup>(std::move(group));
  group_->set_margin_top(16);
  pack_start(*group_, false, false);
  show_all();
}

ChoiceSheet::~ChoiceSheet() {
  // Taken apart from the outside in: the group goes before the rows it holds, and the rows before
  // the check one of them shows.
  if (group_) remove(*group_);
  group_.reset();
  rows_.clear();
}

Future<std::optional<std::size_t>> showChoiceSheet(Gtk::Widget& context, std::string title,
                                                   std::vector<ChoiceLine> lines, std::size_t current) {
  return showAppSheet<std::size_t>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ChoiceSheet>(title, std::move(lines), current));
  });
}

}  // namespace zelvo::ui
