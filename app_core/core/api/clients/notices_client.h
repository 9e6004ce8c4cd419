#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/notification_views.h"
#include "core/api/dto/support_views.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// News, incidents, help articles, notifications, app releases and feature flags.
class NoticesClient {
 public:
  explicit NoticesClient(ApiCore& core) : core_(core) {}
  NoticesClient(const NoticesClient&) = delete;
  NoticesClient& operator=(const NoticesClient&) = delete;

  [[nodiscard]] Task<std::vector<ApiNewsItem>> news();
  [[nodiscard]] Task<std::vector<ApiNewsItem>> liveIncidents();
  [[nodiscard]] Task<std::vector<nlohmann::json>> kbIndex();
  // A public GET of `path` (ids in it already encoded by the caller) on the base address.
  [[nodiscard]] Task<nlohmann::json> requestPublic(std::string path);
  [[nodiscard]] Task<NotificationPage> notifications(std::int64_t limit);
  // Every notification when `all`, else the given ids.
  [[nodiscard]] Task<nlohmann::json> markNotificationsRead(bool all = false,
                                                           std::optional<std::vector<std::string>> ids = std::nullopt);
  // `architecture` is the running build's processor architecture.
  [[nodiscard]] Task<ApiAppRelease> appRelease(std::optional<std::string> architecture);
  // The features switched on: keys of "flags" whose value is exactly true.
  [[nodiscard]] Task<std::set<std::string>> featureFlags();

 private:
  ApiCore& core_;
};

}  // namespace zelvo::api
