/*
 * Makes the texts and rows of the notification list.
 */
#include "core/models/app_notification.h"

namespace zelvo::models {

std::string_view AppNotification::dayHeadingFor(Instant createdAt, Instant now) {
  using std::chrono::hours;
  // Age is elapsed time, not calendar days: 20:00 yesterday seen at 09:00 is 13 hours old, so
  // "TODAY". A creation time ahead of `now` gives a negative age, also "TODAY".
  auto age = now - createdAt;
  if (age < hours(24)) return "TODAY";
  if (age < hours(24 * 7)) return "THIS WEEK";
  return "EARLIER";
}

AppNotification AppNotification::localEvent(std::string title, std::string body,
                                            std::optional<std::string> deviceId) {
  AppNotification row;
  row.target = NotificationTarget::device;
  row.title = std::move(title);
  row.body = std::move(body);
  row.when = "just now";
  row.severity = NotificationKind::appEvent;
  row.dayHeading = "TODAY";
  row.unread = true;
  row.deviceId = std::move(deviceId);
  return row;
}

}  // namespace zelvo::models
