#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "core/models/app_notification.h"

namespace zelvo::ui {

class AppIcon;
class SettingsRow;
class SupportUnreadDot;

// One notification of the list: its icon, a title of at most two lines with the time on its baseline, the body,
// and the unread dot. A read mark restyles the row in place.
class NotificationRow : public Gtk::EventBox {
 public:
  NotificationRow(models::AppNotification notification, std::function<void()> onOpen);
  ~NotificationRow() override;

  const models::AppNotification& notification() const { return notification_; }
  // Takes the read state of the same notification as the list has it now.
  void setUnread(bool unread);
  bool unreadShown() const { return notification_.unread; }
  bool dotShown() const;
  SettingsRow& row() { return *row_; }
  Gtk::Label& titleLabel() { return title_; }

 private:
  void styleTitle();

  models::AppNotification notification_;
  // Borrowed by the row below: made first, gone last.
  std::unique_ptr<AppIcon> icon_;
  Gtk::Box titleLine_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label title_;
  Gtk::Label time_;
  std::unique_ptr<SupportUnreadDot> dot_;
  std::unique_ptr<SettingsRow> row_;
};

}  // namespace zelvo::ui
