/*
 * Builds one notification as a settings row and restyles it when its read state changes. The
 * constructor makes the icon, the title line and the dot first, then lends raw pointers to them to
 * the row, which becomes this widget's child. notification_ is the shared state: setUnread()
 * changes its unread flag, and styleTitle() turns that flag into weight and colour, then lines up
 * title and time again.
 */
#include "ui/screens/notifications/notification_row.h"

#include <atkmm/object.h>
#include <pangomm/layout.h>

#include <algorithm>

#include "core/notifications/notification_list.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

NotificationRow::NotificationRow(models::AppNotification notification, std::function<void()> onOpen)
    : notification_(std::move(notification)) {
  set_visible_window(false);
  icon_ = std::make_unique<AppIcon>(notifications::notificationIcon(notification_), 17, AppColors::textSecondary());

  // Plain text: titles and times come from the service.
  title_.set_text(notification_.title);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // The two-line limit takes effect only while wrapping and ellipsizing are both on.
  title_.set_lines(2);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_valign(Gtk::ALIGN_START);
  time_.set_text(notification_.when);
  time_.set_valign(Gtk::ALIGN_START);
  applyTextStyle(time_, AppText::metaXs());
  titleLine_.pack_start(title_, false, false);
  titleLine_.pack_start(time_, false, false);
  titleLine_.show_all();
  // Runs before dot_ exists, so styleTitle() must leave the dot alone; the constructor and
  // setUnread() set its visibility themselves.
  styleTitle();

  dot_ = std::make_unique<SupportUnreadDot>();
  if (auto accessible = dot_->get_accessible()) accessible->set_name("Unread");
  // The list shows everything at once; a read row keeps its dot hidden.
  dot_->set_no_show_all(true);

  SettingsRow::Options options{.title = notification_.title,
                               .leading = icon_.get(),
                               .trailing = dot_.get(),
                               .onTap = std::move(onOpen),
                               .titleWidget = &titleLine_};
  if (!notification_.body.empty()) options.subtitle = notification_.body;
  row_ = std::make_unique<SettingsRow>(std::move(options));
  dot_->set_visible(notification_.unread);
  add(*row_);
  row_->show();
}

NotificationRow::~NotificationRow() {
  // The row goes before the icon, title line and dot it points to, and leaves this container
  // before it is destroyed.
  remove();
  row_.reset();
}

void NotificationRow::setUnread(bool unread) {
  if (notification_.unread == unread) return;
  notification_.unread = unread;
  styleTitle();
  dot_->set_visible(unread);
}

bool NotificationRow::dotShown() const { return dot_->get_visible(); }

void NotificationRow::styleTitle() {
  const bool unread = notification_.unread;
  applyTextStyle(title_, AppText::bodyFace(unread ? 600 : 500, 13.5, 13.5 * 1.28)
                             .withColor(unread ? AppColors::textPrimary() : AppColors::textSecondary()));
  // The time stands on the title's first baseline; a box's own baseline alignment misplaces it beside a title
  // that wraps to a second line.
  const int titleBaseline = title_.get_layout()->get_baseline() / PANGO_SCALE;
  const int timeBaseline = time_.get_layout()->get_baseline() / PANGO_SCALE;
  // At most one of the two margins is above zero. With baselines at 14 pixels for the title and 11
  // for the time, the title gets max(0, -3) = 0 and the time gets 3.
  title_.set_margin_top(std::max(0, timeBaseline - titleBaseline));
  time_.set_margin_top(std::max(0, titleBaseline - timeBaseline));
}

}  // namespace zelvo::ui
