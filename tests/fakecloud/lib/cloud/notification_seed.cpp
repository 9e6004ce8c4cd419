/*
 * Fills one account's notification book with a fixed set of rows of many kinds. It makes one keep
 * call per row, each with a kind, its data and an age counted back in seconds. The ages shrink
 * from twenty days to ten minutes, so the order of the calls is the order of age, and a new row
 * belongs where its age fits.
 */
#include "cloud/notification_seed.h"

#include "cloud/fake_cloud.h"

namespace zelvo::fakecloud {

void seedEveryNotificationTarget(FakeCloud& cloud, const std::string& account) {
  constexpr long long kHourAgo = 3600;
  // 86400 seconds, so 20 * kDayAgo is 1728000.
  constexpr long long kDayAgo = 24 * kHourAgo;
  using Json = nlohmann::json;
  NotificationBook& book = cloud.notifications();
  // Oldest first: each keep lists its row first.
  book.keep(account, "ticket.solved", {{"subject", "Old question"}}, 20 * kDayAgo, true);
  book.keep(account, "share.expired",
            {{"device_id", "ph_gone"}, {"device_name", "Sold phone"}, {"email", "friend@x.test"}}, 12 * kDayAgo,
            true);
  book.keep(account, "device.provision_failed", {{"device_name", "Trial phone"}, {"removed", true}}, 8 * kDayAgo,
            false);
  book.keep(account, "subscription.renewed", {{"device_id", "ph_games_1"}, {"amount_cents", 1299}}, 5 * kDayAgo, true);
  book.keep(account, "device.expired", {{"device_id", "ph_expired"}, {"device_name", "Last year"}}, 2 * kDayAgo,
            false);
  // Thirty hours is more than a whole day, so this row cannot fall under today, whatever the hour.
  book.keep(account, "device.ready", {{"device_id", "ph_test"}, {"device_name", "Test bench"}}, 30 * kHourAgo, true);
  // An explicit empty object, since a bare {} would make a null Json.
  book.keep(account, "wallet.topup_failed", Json::object(), 6 * kHourAgo, true);
  book.keep(account, "share.expiring",
            {{"device_id", "ph_games_2"}, {"device_name", "Game farm 2"}, {"email", "friend@x.test"}}, 4 * kHourAgo,
            false);
  book.keep(account, "storage.low", {{"device_id", "ph_social"}, {"device_name", "Social media"}}, 3 * kHourAgo,
            false);
  book.keep(account, "device.restarted", {{"device_id", "ph_tablet"}, {"title", "Old tablet restarted"}}, kHourAgo,
            true);
  book.keep(account, "device.ready", {{"device_id", "ph_work"}, {"device_name", "Work phone"}}, 10 * 60, false);
}

}  // namespace zelvo::fakecloud
