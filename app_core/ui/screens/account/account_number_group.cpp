/*
 * Shows the account number as a tappable row with a note below it, and rebuilds both when the
 * number changes. The account watch calls update(), which compares the number with the one shown,
 * takes the old widgets down, and then either hides the box or builds a new copy mark, row and
 * group. The row borrows the mark and the group borrows the row, so they are built in that order.
 */
#include "ui/screens/account/account_number_group.h"

#include "core/account/account_summaries.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/account_number.h"
#include "core/util/async/spawn.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/copy_and_confirm.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

AccountNumberGroup::AccountNumberGroup() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  note_.set_line_wrap(true);
  note_.set_xalign(0);
  note_.set_margin_top(8);
  note_.set_margin_start(4);
  note_.set_margin_end(4);
  applyTextStyle(note_, AppText::bodyFace(400, 11.5, 11.5 * 1.45, {.color = AppColors::textMuted()}));
  note_.set_text("Share it so anyone can load your wallet at " + account::rechargePageShown(Site::kOrigin) + ".");
  set_no_show_all(true);
  watch_.emplace(watchAccount(*this, [this] { update(); }));
  // With no number yet this returns early, as shown_ is empty too, and the box stays hidden as new
  // GTK widgets are.
  update();
}

AccountNumberGroup::~AccountNumberGroup() {
  // The watch goes first, so no change can call update() while the widgets are being taken down.
  watch_.reset();
  for (Gtk::Widget* child : get_children()) remove(*child);
  // The row before its group, and before the mark it borrows.
  row_.reset();
  group_.reset();
}

void AccountNumberGroup::update() {
  // The watch is empty until emplace returns; a call made before that finds no model and counts as
  // no number.
  AppState* model = watch_ ? watch_->model() : nullptr;
  AppState* const* found = model ? &model : nullptr;
  const std::optional<std::int64_t> number = found ? (*found)->account().accountNumber() : std::nullopt;
  if (number == shown_) return;
  shown_ = number;
  for (Gtk::Widget* child : get_children()) remove(*child);
  row_.reset();
  group_.reset();
  copyMark_.reset();
  if (!number) {
    hide();
    return;
  }
  copyMark_ = std::make_unique<AppIcon>(icons::copyPages, 16, AppColors::textMuted());
  row_ = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Account number",
      .value = AccountNumber::format(*number),
      .icon = &icons::person,
      .trailing = copyMark_.get(),
      .onTap = [this, digits = std::to_string(*number)] {
        spawn("account", "copy number", copyAndConfirm(*this, digits, "Account number copied"));
      },
      .valueStyle = AppText::dataS()});
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {row_.get()}, .radius = 16});
  pack_start(*group_, false, false);
  // The note is a member that outlives rebuilds: it was removed with the other children and goes
  // back under the new group.
  pack_start(note_, false, false);
  // No show_all here: the box itself is left out of its page's show_all.
  group_->show_all();
  note_.show();
  show();
}

}  // namespace zelvo::ui
