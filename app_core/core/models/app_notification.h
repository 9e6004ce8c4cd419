#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/time.h"

namespace zelvo::models {

// Where tapping a notification row leads.
enum class NotificationTarget { device, billing, store, devices, sharing, support };

// The icon and accent of a notification row.
enum class NotificationKind { deviceReady, appEvent, caution, critical, info };

// One row of the notification list: from the service's notifications, or made by the app for a local event.
struct AppNotification {
  NotificationTarget target = NotificationTarget::device;
  std::string kind;  // the service's kind
  std::optional<std::string> transferId;
  std::optional<std::string> shareId;
  std::string title;
  std::string body;
  std::string when;  // relative time; "just now" for local events
  NotificationKind severity = NotificationKind::info;
  std::optional<std::string> id;  // none for rows made by the app
  std::string dayHeading;         // "TODAY", "THIS WEEK" or "EARLIER"
  bool unread = true;
  std::optional<std::string> deviceId;
  std::optional<std::string> ticketId;

  // "TODAY" under 24 hours old, "THIS WEEK" under 7 days, else "EARLIER".
  static std::string_view dayHeadingFor(Instant createdAt, Instant now);

  // A row for something that just happened on this computer ("Screenshot saved", "App installed").
  static AppNotification localEvent(std::string title, std::string body, std::optional<std::string> deviceId);

  bool operator==(const AppNotification&) const = default;
};

}  // namespace zelvo::models
