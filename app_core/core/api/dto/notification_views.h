#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One notification of the account.
class ApiNotification : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  // A dotted word ("device.ready", "payment.failed"); the app state words it.
  std::string kind() const { return readText("kind"); }
  std::optional<Instant> readAt() const { return readInstant("read_at"); }
  // Also unread when "read_at" is not a readable instant.
  bool unread() const { return !readAt(); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  // The event's facts; their keys depend on the kind.
  JsonRef payload() const { return readObjectOrEmpty("payload"); }
};

// One page of notifications with the account's unread count.
struct NotificationPage {
  std::vector<ApiNotification> notifications;  // in the service's order
  std::int64_t unreadCount = 0;

  // From the notifications answer; without "unread_count" the page counts its own unread notifications.
  static NotificationPage fromAnswer(JsonRef answer);
};

// The notification settings answer; read whole by `NotificationSettings::fromJson`.
class ApiNotificationSettings : public JsonView {
 public:
  using JsonView::JsonView;
};

// The newest release of the desktop client for this platform.
class ApiAppRelease : public JsonView {
 public:
  using JsonView::JsonView;

  // The answer's "release" object when it has one, else the whole answer.
  static ApiAppRelease fromAnswer(JsonRef answer);

  std::string latest() const { return readText({"latest_version", "latest", "max_version"}); }
  // The oldest version still allowed.
  std::string minimum() const { return readText({"min_version", "minimum_version", "minimum"}); }
  std::optional<std::string> url() const { return readTextOrNone({"url", "store_url"}); }
  std::optional<std::string> message() const { return readTextOrNone("message"); }
  std::optional<std::string> sha256() const { return readTextOrNone("sha256"); }
  std::optional<std::int64_t> size() const { return readNumberOrNone("size"); }
  std::optional<std::string> arch() const { return readTextOrNone("arch"); }
};

// One legal document the user agrees to ("terms", "refunds", "privacy").
class ApiLegalDocument : public JsonView {
 public:
  using JsonView::JsonView;

  std::string key() const { return readText("key"); }
  std::string title() const { return readText({"title", "key"}); }
  // Empty when the service gives none; the app has its own address for the known keys.
  std::string url() const { return readText("url"); }
};

}  // namespace zelvo::api
