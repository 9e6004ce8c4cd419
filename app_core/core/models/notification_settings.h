#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/api/dto/wire_enum.h"
#include "core/util/clock.h"

namespace zelvo::models {

// The categories of notifications, in display order; a value's name is its JSON key.
enum class NotificationCategory { device, billing, storage, sharing, security, support };

inline constexpr api::WireEnum<NotificationCategory, 6> kNotificationCategories{
    "NotificationCategory",
    {{
        {NotificationCategory::device, "device", "device", "Phone status"},
        {NotificationCategory::billing, "billing", "billing", "Billing"},
        {NotificationCategory::storage, "storage", "storage", "Storage"},
        {NotificationCategory::sharing, "sharing", "sharing", "Sharing"},
        {NotificationCategory::security, "security", "security", "Security"},
        {NotificationCategory::support, "support", "support", "Support"},
    }}};

// The exact name of a category; none otherwise (letter case counts).
std::optional<NotificationCategory> parseNotificationCategory(std::string_view text);

// A settings answer with a master switch or a quiet-hours value of the wrong kind.
class NotificationSettingsFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which notifications reach the user by push and e-mail, per category, and the quiet hours that hold back
// non-urgent pushes. A value type: copies own their maps.
struct NotificationSettings {
  using Switches = std::map<NotificationCategory, bool>;

  bool push = true;
  bool email = true;
  Switches pushOn = defaultPushOn();
  Switches emailOn = defaultEmailOn();  // e-mail about phone status is off by default
  bool quietHours = false;
  std::string quietStart = "22:00";  // local time
  std::string quietEnd = "07:00";
  bool quietAllowCritical = true;
  std::optional<std::int64_t> timezoneOffsetMinutes;  // as the service last stored it

  static Switches defaultPushOn();
  static Switches defaultEmailOn();

  // Laid over the defaults: the maps keep all six categories.
  static NotificationSettings with(bool push, bool email, const Switches& pushOn = {}, const Switches& emailOn = {});

  // Missing keys keep their defaults and unknown categories are skipped; a master switch, quiet-hours flag or time
  // of the wrong kind throws `NotificationSettingsFormatError`.
  static NotificationSettings fromJson(const nlohmann::json& answer);
  // All six categories in order; the quiet hours carry the zone offset in effect now, not the stored one.
  nlohmann::ordered_json toJson(const Clock& clock) const;

  bool operator==(const NotificationSettings&) const = default;
};

}  // namespace zelvo::models
