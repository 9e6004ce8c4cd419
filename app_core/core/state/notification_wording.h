#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/api/dto/notification_views.h"
#include "core/models/app_notification.h"
#include "core/models/cloud_phone.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo {

// What the words of a notification read besides the notification itself: the time, the listed phones and the
// wallet's balance.
struct WordingFacts {
  Instant now;
  std::function<const models::CloudPhone*(const std::string& id)> phone;  // none when not listed
  std::optional<std::int64_t> balanceCents;
  TimeZone zone = TimeZone::local();
};

// The row of the notification list for one service notification: title, sentence, severity, target, time texts.
// The service sends only a kind and its facts; the words are made here.
models::AppNotification mapNotification(const api::ApiNotification& notification, const WordingFacts& facts);

// The title of a kind; "Zelvo Cloud" for a kind without one.
std::string notificationTitleFor(std::string_view kind);
models::NotificationKind notificationSeverityFor(std::string_view kind);
// "just now", "5 min ago", "3 h ago", "6 d ago", "2 w ago".
std::string notificationAge(std::chrono::microseconds age);
// An amount of cents in its currency: "$12.50" for dollars (the default), "12.50 EUR" for another; none when the
// amount is not a whole number, a number or a text of digits.
std::optional<std::string> notificationMoney(const nlohmann::json* amountCents, const nlohmann::json* currency);

}  // namespace zelvo
