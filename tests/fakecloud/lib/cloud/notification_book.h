#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvo::fakecloud {

class RealtimeHub;

// The double's notifications, per account, newest first: every account starts with rows of several kinds, ages and
// read states (one of them a "root." row the app never shows), and tests add more as the service would. The push
// tokens clients registered are recorded per account.
class NotificationBook {
 public:
  explicit NotificationBook(RealtimeHub& realtime) : realtime_(realtime) {}

  // A new unread notification, listed first, and its realtime "notification" event to the account. Gives its id.
  std::string add(const std::string& account, const std::string& kind, nlohmann::json payload = nlohmann::json::object());
  // The same without the event, `ageSeconds` old, read or not; for a test's starting rows.
  std::string keep(const std::string& account, const std::string& kind, nlohmann::json payload, long long ageSeconds,
                   bool read);
  // Every row of the account, newest first.
  const nlohmann::json& rows(const std::string& account);
  // The answer of GET /v1/notifications: the newest `limit` rows (none for 0) with the unread count.
  nlohmann::json page(const std::string& account, std::int64_t limit);
  std::int64_t unreadCount(const std::string& account);
  // Marks every row, or those ids, read; gives how many turned read.
  int markRead(const std::string& account, bool all, const std::vector<std::string>& ids);

  // (platform, token) in the order they were registered.
  const std::vector<std::pair<std::string, std::string>>& pushTokens(const std::string& account) {
    return pushTokens_[account];
  }
  void recordPushToken(const std::string& account, std::string platform, std::string token) {
    pushTokens_[account].emplace_back(std::move(platform), std::move(token));
  }

 private:
  nlohmann::json& list(const std::string& account);

  RealtimeHub& realtime_;
  std::map<std::string, nlohmann::json> rows_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> pushTokens_;
  int serial_ = 0;
};

}  // namespace zelvo::fakecloud
