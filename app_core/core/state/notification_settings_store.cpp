/*
 * Keeps the account's settings in memory and lets the service's answer replace them, after a read
 * as well as after a save. Both requests note the session generation they started in and drop an
 * answer that arrives in another one. A missing route clears kept_, after which changes stay in
 * memory; other refusals are thrown. The session's end resets everything, so the next session
 * reads afresh.
 */
#include "core/state/notification_settings_store.h"

#include <optional>
#include <utility>

#include "core/api/api_exception.h"
#include "core/state/session_scope.h"

namespace zelvo {

NotificationSettingsStore::NotificationSettingsStore(SessionScope& scope, NotificationSettingsService& service)
    : scope_(scope), service_(service) {
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); });
}

Clock& NotificationSettingsStore::clock() const { return scope_.clock(); }

void NotificationSettingsStore::notify() {
  if (!scope_.disposed()) changes_.emit(NotificationSettingsChanged{});
}

void NotificationSettingsStore::onSessionEnded() {
  load_.forget();
  settings_ = models::NotificationSettings{};
  // Back to true, or loadNotificationSettings would return at once all through the next session.
  kept_ = true;
  loaded_ = false;
  notify();
}

Task<void> NotificationSettingsStore::loadNotificationSettings() {
  if (loaded_ || !kept_ || !scope_.signedIn()) co_return;
  const Future<void> load = load_.join(
      scope_.token(), [this] { return runLoad(); }, &scope_.work());
  co_await load;
}

Task<void> NotificationSettingsStore::runLoad() {
  const std::uint64_t generation = scope_.generation();
  nlohmann::json answer;
  std::optional<api::ApiException> refusal;
  try {
    answer = co_await service_.notificationSettings();
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  // Checked before the refusal, so a late error from an ended session is dropped rather than
  // thrown.
  if (!scope_.stillCurrent(generation)) co_return;
  if (refusal) {
    if (!refusal->isRouteMissing()) throw *refusal;
    kept_ = false;
    notify();
    co_return;
  }
  settings_ = models::NotificationSettings::fromJson(answer);
  loaded_ = true;
  notify();
  // The service words quiet hours in the computer's offset: tell it the current one when it moved.
  const std::optional<std::int64_t> stored = settings_.timezoneOffsetMinutes;
  // With 60 stored and the clock now at 120, an empty change is saved, because the request body is
  // built anew from the clock.
  if (settings_.quietHours && stored && *stored != clock().utcOffsetMinutes(clock().now())) {
    try {
      co_await updateNotificationSettings([](models::NotificationSettings&) {});
    } catch (const api::ApiException&) {
      // the next read tries again
    }
  }
}

Task<void> NotificationSettingsStore::updateNotificationSettings(
    std::function<void(models::NotificationSettings&)> change) {
  // A full copy, since the callback may touch any field and a refusal has to undo them all.
  const models::NotificationSettings before = settings_;
  change(settings_);
  notify();
  if (!kept_) co_return;
  const std::uint64_t generation = scope_.generation();
  nlohmann::json body = settings_.toJson(clock());
  nlohmann::json answer;
  std::optional<api::ApiException> refusal;
  try {
    answer = co_await service_.updateNotificationSettings(std::move(body));
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (!scope_.stillCurrent(generation)) co_return;
  if (refusal) {
    if (refusal->isRouteMissing()) {
      // Kept on this computer for the rest of the session.
      kept_ = false;
      notify();
      co_return;
    }
    settings_ = before;
    notify();
    throw *refusal;
  }
  // The answer wins over what was sent.
  settings_ = models::NotificationSettings::fromJson(answer);
  notify();
}

}  // namespace zelvo
