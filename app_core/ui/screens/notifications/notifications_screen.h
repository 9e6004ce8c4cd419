#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/app_notification.h"
#include "core/state/notifications_store.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class NotificationRow;
class ScreenHeader;

// The account's notifications grouped by day, with "Mark all read"; a tap opens what a notification is about.
// `panel`: shown in a panel (the side panel or the column beside the sidebar), so taps act in the shell's pane.
class NotificationsScreen : public AccountPageFrame {
 public:
  explicit NotificationsScreen(bool panel);
  ~NotificationsScreen() override;

  enum class Body { spinner, failed, empty, list };

  bool panel() const { return panel_; }
  Body bodyShown() const { return body_; }
  // The day labels in their order (tests).
  const std::vector<std::string>& daysShown() const { return days_; }
  // The rows in list order (tests).
  const std::vector<NotificationRow*>& rows() const { return rows_; }

  void markAllRead();
  void retry();
  void open(models::AppNotification row);

  // What the page shows of the state.
  struct Shown {
    bool pending = false;
    bool failed = false;
    std::vector<models::AppNotification> list;
    bool operator==(const Shown&) const = default;
  };

 private:
  void update();
  void rebuild(const Shown& shown);

  bool panel_;
  Body body_ = Body::empty;
  std::optional<Shown> built_;
  std::vector<std::string> days_;
  std::vector<NotificationRow*> rows_;
  // Borrowed by the header: made first, gone last.
  std::unique_ptr<Gtk::Widget> markAll_;
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<NotificationsChanged, Shown>> watch_;
};

}  // namespace zelvo::ui
