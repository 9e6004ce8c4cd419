#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/app_notification.h"
#include "core/models/cloud_phone.h"
#include "core/theme/icons/icon_spec.h"

namespace zelvo::notifications {

// One day heading of the list and the places of its rows in the list.
struct NotificationDay {
  std::string label;  // "Today", "This week", "Earlier"
  std::vector<std::size_t> rows;
  bool operator==(const NotificationDay&) const = default;
};

// A day heading as its label reads: the first character upper case, the rest lower case ("TODAY" reads "Today").
std::string dayLabel(std::string_view heading);

// The rows grouped by day heading, the headings in the order they first occur, the rows in list order.
std::vector<NotificationDay> groupByDay(const std::vector<models::AppNotification>& rows);

// The row's icon: support conversations the speech bubble, else by kind.
const IconSpec& notificationIcon(const models::AppNotification& row);

// What a tap on a notification asks of the app. Actions run in the place chosen for them (the shell's pane, or
// where the row stands).
class NotificationOpening {
 public:
  virtual ~NotificationOpening() = default;
  virtual void markNotificationRead(const models::AppNotification& row) = 0;
  // Closes the panel that holds the list.
  virtual void closePanel() = 0;
  // Moves to the live shell's pane; false without a shell or a pane.
  virtual bool actInPane() = 0;
  // The phone of the list, or null when it is gone.
  virtual const models::CloudPhone* phone(const std::string& id) const = 0;
  // Shows its own notice and answers true when the phone's record is still being checked.
  virtual bool holdForFresh(const models::CloudPhone* phone) = 0;
  virtual void markUsed(const std::string& id) = 0;
  virtual void openPhone(const std::string& id) = 0;
  virtual void showPhonePage(const std::string& id) = 0;
  virtual void openFiles(const std::string& id) = 0;
  virtual void showSubscription(const std::string& id) = 0;
  virtual void showWalletActivity() = 0;
  virtual void home(int tab) = 0;
  virtual void showSharing(const std::string& id) = 0;
  virtual void openSupportThread(const std::string& ticketId) = 0;
};

// A tap on `row`: marked read; from a panel the panel closes and the rest acts in the shell's pane (nothing more
// without one); a phone still being checked holds everything; then the place the notification is about.
void openNotification(NotificationOpening& app, const models::AppNotification& row, bool inPanel);

}  // namespace zelvo::notifications
