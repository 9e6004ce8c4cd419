/*
 * Groups notifications under day headings, picks their icons and carries out a tap on one.
 * Grouping keeps positions into the caller's list rather than copies of the rows, so the result
 * fits only that list in that order. A tap passes through gates in a fixed order: the read mark,
 * the panel, then the check on the phone's record. What passes them is routed by the row's target,
 * and for a phone also by its severity.
 */
#include "core/notifications/notification_list.h"

#include <algorithm>

#include "core/shell/shell_tab.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/notification_icons.h"

namespace zelvo::notifications {

using models::AppNotification;
using models::DeviceStatus;
using models::NotificationKind;
using models::NotificationTarget;

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only a phone of the list is acted on; a gone one leaves the tap at its read mark.
void openDeviceTarget(NotificationOpening& app, const AppNotification& row, const models::CloudPhone& phone) {
  const std::string& id = phone.id;
  switch (row.severity) {
    case NotificationKind::deviceReady:
      // A reconnecting phone is opened like an online one; in any other state its page is shown
      // instead.
      if (phone.status == DeviceStatus::online || phone.status == DeviceStatus::reconnecting) {
        app.markUsed(id);
        app.openPhone(id);
      } else {
        app.showPhonePage(id);
      }
      return;
    case NotificationKind::caution:
      // Among cautions only low storage leads to the files; the others lead to the subscription.
      if (row.kind == "storage.low") {
        app.openFiles(id);
      } else {
        app.showSubscription(id);
      }
      return;
    case NotificationKind::critical:
    case NotificationKind::info:
      app.showSubscription(id);
      return;
    case NotificationKind::appEvent:
      app.showPhonePage(id);
      return;
  }
}

}  // namespace

std::string dayLabel(std::string_view heading) {
  std::string label(heading);
  // Headings are the list's own ASCII words; other bytes stay as they are.
  std::transform(label.begin(), label.end(), label.begin(), asciiLower);
  if (!label.empty()) label[0] = asciiUpper(label[0]);
  return label;
}

std::vector<NotificationDay> groupByDay(const std::vector<AppNotification>& rows) {
  std::vector<NotificationDay> days;
  // Runs parallel to the days and holds the raw headings, since the labels have changed case.
  // Headings TODAY, EARLIER, TODAY give Today with rows 0 and 2 and Earlier with row 1, so equal
  // headings need not be adjacent.
  std::vector<std::string> headings;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto found = std::find(headings.begin(), headings.end(), rows[i].dayHeading);
    if (found == headings.end()) {
      headings.push_back(rows[i].dayHeading);
      days.push_back({dayLabel(rows[i].dayHeading), {i}});
    } else {
      days[static_cast<std::size_t>(found - headings.begin())].rows.push_back(i);
    }
  }
  return days;
}

const IconSpec& notificationIcon(const AppNotification& row) {
  // Tested before the severity, so a support row keeps the speech bubble even when it is critical.
  if (row.target == NotificationTarget::support) return icons::notificationChat;
  switch (row.severity) {
    case NotificationKind::deviceReady: return icons::notificationPhone;
    case NotificationKind::appEvent: return icons::notificationDownload;
    case NotificationKind::caution:
    case NotificationKind::critical: return icons::warningMark;
    case NotificationKind::info: return icons::notificationCalendar;
  }
  return icons::notificationCalendar;
}

void openNotification(NotificationOpening& app, const AppNotification& row, bool inPanel) {
  // Comes before every early return, so the row is marked even when the tap leads nowhere.
  app.markNotificationRead(row);
  if (inPanel) {
    app.closePanel();
    if (!app.actInPane()) return;
  }
  const models::CloudPhone* phone = row.deviceId ? app.phone(*row.deviceId) : nullptr;
  // Applies to any row that names a phone, whatever its target, and is asked even when the phone
  // was not found.
  if (row.deviceId && app.holdForFresh(phone)) return;
  switch (row.target) {
    case NotificationTarget::device:
      if (phone) openDeviceTarget(app, row, *phone);
      return;
    case NotificationTarget::billing:
      app.showWalletActivity();
      return;
    case NotificationTarget::store:
      app.home(shell::ShellTab::store);
      return;
    case NotificationTarget::devices:
      app.home(shell::ShellTab::phones);
      return;
    case NotificationTarget::sharing:
      if (phone) app.showSharing(phone->id);
      return;
    case NotificationTarget::support:
      // Without a ticket there is no thread to open, so the support tab is the fallback.
      if (row.ticketId) {
        app.openSupportThread(*row.ticketId);
      } else {
        app.home(shell::ShellTab::support);
      }
      return;
  }
}

}  // namespace zelvo::notifications
