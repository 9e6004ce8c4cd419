#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "core/models/notification_settings.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class SessionScope;

// What the notification settings ask of the service.
class NotificationSettingsService {
 public:
  virtual ~NotificationSettingsService() = default;
  [[nodiscard]] virtual Task<nlohmann::json> notificationSettings() = 0;
  [[nodiscard]] virtual Task<nlohmann::json> updateNotificationSettings(nlohmann::json settings) = 0;
};

// The notification settings changed (read, changed here, put back or no longer kept by the service).
struct NotificationSettingsChanged {};

// The account's notification switches and quiet hours, kept on the service: read once per session, changed at once
// and saved, put back when the service refuses, and kept on this computer where the service has no such route.
class NotificationSettingsStore {
 public:
  NotificationSettingsStore(SessionScope& scope, NotificationSettingsService& service);
  NotificationSettingsStore(const NotificationSettingsStore&) = delete;
  NotificationSettingsStore& operator=(const NotificationSettingsStore&) = delete;

  EventStream<NotificationSettingsChanged>& changes() { return changes_; }

  const models::NotificationSettings& notificationSettings() const { return settings_; }
  // False once the service answered that it keeps no notification settings.
  bool notificationSettingsKept() const { return kept_; }
  bool notificationSettingsLoaded() const { return loaded_; }

  // Once per session; callers share the read under way. Refusals reach the caller.
  [[nodiscard]] Task<void> loadNotificationSettings();
  // Shown at once, then saved; a refusal puts the settings back and reaches the caller.
  [[nodiscard]] Task<void> updateNotificationSettings(std::function<void(models::NotificationSettings&)> change);

 private:
  void notify();
  void onSessionEnded();
  [[nodiscard]] Task<void> runLoad();
  Clock& clock() const;

  SessionScope& scope_;
  NotificationSettingsService& service_;
  EventStream<NotificationSettingsChanged> changes_;
  ScopedConnection sessionEnds_;

  models::NotificationSettings settings_;
  bool kept_ = true;
  bool loaded_ = false;
  SingleFlight<void> load_{"notification settings", "load"};
};

}  // namespace zelvo
