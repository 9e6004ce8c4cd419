#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/app_links.h"
#include "core/api/dto/notification_views.h"
#include "core/models/app_notification.h"
#include "core/models/cloud_phone.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class RealtimeStreams;
class SessionScope;

// What the notifications ask of the service.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // The newest `limit` notifications with the unread count; 0 gives the count alone.
  [[nodiscard]] virtual Task<api::NotificationPage> notifications(std::int64_t limit) = 0;
  // Every notification when `all`, else `ids`.
  [[nodiscard]] virtual Task<void> markNotificationsRead(bool all, std::vector<std::string> ids) = 0;
  [[nodiscard]] virtual Task<void> registerPushToken(std::string platform, std::string token) = 0;
};

// What the notifications read of the session around them and ask of it.
class NotificationsHost {
 public:
  virtual ~NotificationsHost() = default;
  virtual const std::optional<std::string>& accountId() const = 0;
  // Other accounts are remembered on this computer: the system tray is shared with them.
  virtual bool othersRemembered() const = 0;
  virtual bool remembers(const std::string& accountId) const = 0;
  [[nodiscard]] virtual Task<void> switchAccount(std::string accountId) = 0;
  virtual void openLater(api::AppLinkTarget target) = 0;
  // Ends when no phone is being opened.
  [[nodiscard]] virtual Task<void> openingIdle() = 0;
  [[nodiscard]] virtual Task<void> registerPushForOthers(std::string platform, std::string token) = 0;
  // What the words of a notification read.
  virtual const models::CloudPhone* phone(const std::string& id) const = 0;
  virtual std::optional<std::int64_t> balanceCents() const = 0;
};

// The system notification tray.
class NotificationTray {
 public:
  virtual ~NotificationTray() = default;
  // The entries of `ids`, and every entry with `everything`.
  virtual void clear(const std::vector<std::string>& ids, bool everything) = 0;
  virtual void clearAll() = 0;
};

// Which part of the notifications changed.
struct NotificationsChanged {
  enum class Topic { list, badge };
  Topic topic;
};

// A push as the tray hands it over: texts under "notification_id", "kind", "transfer_id", "share_id", "ticket_id",
// "device_id" and "account_id", any of them absent.
using PushPayload = nlohmann::json;

// The account's notifications: the list with its unread badge, read marks, the rows settled by what the user did
// elsewhere, the system tray's entries, tapped pushes and the push token's registration. Rows the app makes itself
// (a saved screenshot, an installed app) come first and never reach the service or the badge.
class NotificationsStore {
 public:
  static constexpr std::int64_t kListSize = 50;
  static constexpr std::size_t kPendingPushes = 8;

  NotificationsStore(SessionScope& scope, NotificationService& service, NotificationsHost& host,
                     RealtimeStreams& realtime);
  NotificationsStore(const NotificationsStore&) = delete;
  NotificationsStore& operator=(const NotificationsStore&) = delete;

  EventStream<NotificationsChanged>& changes() { return changes_; }
  // The tray the entries are cleared from; an inert one unless set. Not owned.
  void setTray(NotificationTray& tray) { tray_ = &tray; }

  // ---- The list ------------------------------------------------------------------------------------------------
  const std::vector<models::AppNotification>& notifications() const { return notifications_; }
  // The service's count of unread notifications; -1 while not known.
  int unreadBadge() const { return unreadBadge_; }
  bool notificationsLoaded() const { return loaded_; }
  bool notificationListFailed() const { return listFailed_; }
  // The list shows its loading state (its failed state with `notificationListFailed`).
  bool notificationListPending() const;
  // The badge, bounded by the loaded list's unread rows; what the sidebar and the phone list show.
  int unreadCount() const;

  // Reads the list once per session; callers share the read under way. A failure is logged and shown as the
  // failed state.
  [[nodiscard]] Task<void> ensureNotificationList();
  // The whole list (50 rows); failures reach the caller.
  [[nodiscard]] Task<void> loadNotifications();
  // The same without waiting; a failure is only logged.
  void loadNotificationsSoon();
  // The unread count alone; the list when the count says there is something to read.
  [[nodiscard]] Task<void> loadNotificationBadge();
  // Pull to refresh: the list when it was read, else the badge.
  [[nodiscard]] Task<void> refresh();
  // A row made by this computer, first in the list.
  void addLocal(models::AppNotification row);

  // ---- Read marks ----------------------------------------------------------------------------------------------
  void markNotificationRead(const models::AppNotification& row);
  void markAllNotificationsRead();
  // The list was shown.
  void notificationsViewed();
  // Marks the rows `match` accepts read, on the service too, and clears them and `alsoIds` from the tray.
  void resolveNotifications(const std::function<bool(const models::AppNotification&)>& match,
                            std::vector<std::string> alsoIds = {});
  // A phone's renewal reminders and failed payments, once it was renewed.
  void resolveRenewal(const std::string& deviceId);
  // The rows a realtime notification makes moot (a renewal); shares and transfers settle their own.
  void settledBy(const std::string& kind, const nlohmann::json& payload);
  // Notifications read on another device.
  void readElsewhere(const nlohmann::json& data);

  // ---- Pushes --------------------------------------------------------------------------------------------------
  const std::vector<PushPayload>& pendingPushes() const { return pendingPushes_; }
  // Settles what a tapped push was about; gives its phone id.
  std::optional<std::string> deviceIdFromPush(const PushPayload& payload);
  // Opens a tapped push's target, switching to its remembered account first when it is another one.
  void openFromPush(std::optional<std::string> accountId, std::optional<api::AppLinkTarget> target);
  bool pushSwitchWaiting() const { return pushSwitch_.has_value(); }
  [[nodiscard]] Task<void> followPushSwitch();

  // Registers the token once per token and session; held while signed out. Refusals are logged.
  [[nodiscard]] Task<void> registerPushToken(std::string token, std::string platform = "fcm");
  [[nodiscard]] Task<void> flushPushToken();
  // The token this computer was handed; sign-outs tell the service to stop pushing to it.
  const std::optional<std::string>& heldPushToken() const { return pushToken_; }

  // The phone left the account: the rows about it go.
  void forgetPhone(const std::string& deviceId);

  // The account is forgotten on this computer: its badge is no longer known.
  void forgetIdentity();

 private:
  void notify(NotificationsChanged::Topic topic);
  void onSessionEnded();
  [[nodiscard]] Task<void> runListLoad();
  void takeNotifications(const api::NotificationPage& page);
  void sendRead(bool all, std::vector<std::string> ids);
  void resolvePush(const PushPayload& payload, bool remember);
  void settleTray();
  bool trayIsOurs() const;
  bool nothingUnread() const;
  void clearTray(const std::vector<std::string>& ids);
  void clearWholeTray();
  std::vector<std::string> rowIds(bool readOnly) const;
  Clock& clock() const;

  SessionScope& scope_;
  NotificationService& service_;
  NotificationsHost& host_;
  NotificationTray* tray_;
  EventStream<NotificationsChanged> changes_;
  std::vector<ScopedConnection> subscriptions_;

  std::optional<std::string> pushTokenSending_;
  std::uint64_t pushTokenGeneration_ = 0;
  std::optional<std::string> pushTokenSent_;
  std::optional<std::string> pushToken_;
  std::optional<std::pair<std::string, std::optional<api::AppLinkTarget>>> pushSwitch_;
  bool loaded_ = false;
  bool listFailed_ = false;
  SingleFlight<void> listLoad_{"notifications", "list"};
  std::vector<models::AppNotification> notifications_;
  int unreadBadge_ = -1;
  std::vector<PushPayload> pendingPushes_;
};

}  // namespace zelvo
