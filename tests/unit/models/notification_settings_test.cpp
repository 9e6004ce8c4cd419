/*
 * Notification settings are read from JSON, written back and copied, with the defaults as the
 * common base. Reading lays an answer over those defaults and treats bad values in two ways:
 * inside a category they are passed over, while a wrong master switch or quiet-hour value rejects
 * the whole answer. Writing gives the full set and takes the time zone offset from the clock.
 * Answers are built from literals, so no service is needed.
 */
#include "core/models/notification_settings.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo::models {
namespace {

using nlohmann::json;
using C = NotificationCategory;

TEST(NotificationSettings, AnEmptyAnswerGivesTheDefaults) {
  NotificationSettings settings = NotificationSettings::fromJson(json::object());
  EXPECT_TRUE(settings.push);
  EXPECT_TRUE(settings.email);
  for (const auto& entry : kNotificationCategories.values) {
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(settings.pushOn.at(entry.value));
    // Email starts on for each category except the device one, while push starts on for all of
    // them.
    EXPECT_EQ(settings.emailOn.at(entry.value), entry.value != C::device);
  }
  EXPECT_FALSE(settings.quietHours);
  EXPECT_EQ(settings.quietStart, "22:00");
  EXPECT_EQ(settings.quietEnd, "07:00");
  EXPECT_TRUE(settings.quietAllowCritical);
  EXPECT_EQ(settings.timezoneOffsetMinutes, std::nullopt);
  // Reading an empty object and default construction must give equal settings, so the two sets of
  // defaults cannot drift apart.
  EXPECT_EQ(settings, NotificationSettings{});
}

// Category entries are read leniently: the unknown name, the text in place of a switch and the
// bare false for storage change nothing and raise no error.
TEST(NotificationSettings, FromJsonLaysTheAnswerOverTheDefaults) {
  NotificationSettings settings = NotificationSettings::fromJson(json::parse(R"({
    "push": false,
    "categories": {
      "device": {"email": true},
      "billing": {"push": "no", "email": false},
      "Security": {"push": false},
      "bogus": {"push": false},
      "storage": false
    },
    "quiet_hours": {"enabled": true, "start": "23:30", "allow_critical": null, "timezone_offset_minutes": 330.0}
  })"));
  EXPECT_FALSE(settings.push);
  EXPECT_TRUE(settings.email);
  EXPECT_TRUE(settings.emailOn[C::device]);
  EXPECT_TRUE(settings.pushOn[C::device]);
  EXPECT_TRUE(settings.pushOn[C::billing]);  // a text is not a switch
  EXPECT_FALSE(settings.emailOn[C::billing]);
  EXPECT_TRUE(settings.pushOn[C::security]);  // names are exact
  EXPECT_TRUE(settings.quietHours);
  EXPECT_EQ(settings.quietStart, "23:30");
  EXPECT_EQ(settings.quietEnd, "07:00");
  // A null counts as not given, so the default of true stays.
  EXPECT_TRUE(settings.quietAllowCritical);
  // A whole number written with a decimal point is accepted and read as 330.
  EXPECT_EQ(settings.timezoneOffsetMinutes, 330);
}

// Each answer holds one value of the wrong type. Even a number 1 is refused as a switch, so no
// partly read settings come back.
TEST(NotificationSettings, AMasterSwitchOrQuietHourOfTheWrongKindFailsTheWholeAnswer) {
  for (const char* answer : {R"({"push": "true"})", R"({"email": 1})", R"({"quiet_hours": {"enabled": 1}})",
                             R"({"quiet_hours": {"start": 2200}})", R"({"quiet_hours": {"allow_critical": "no"}})"}) {
    SCOPED_TRACE(answer);
    EXPECT_THROW(NotificationSettings::fromJson(json::parse(answer)), NotificationSettingsFormatError);
  }
}

TEST(NotificationSettings, ToJsonListsEveryCategoryAndTheOffsetInEffectNow) {
  NotificationSettings settings =
      NotificationSettings::fromJson(json::parse(R"({"categories": {"sharing": {"push": false}},
                                                     "quiet_hours": {"timezone_offset_minutes": 60}})"));
  // The stored offset is 60 and the clock's is 330. The output carries 330, so a saved offset from
  // another zone does not survive the next write.
  VirtualClock clock(VirtualClock::defaultStart(), 330);
  // Comparing the dumped text pins the order of the keys as well as their values.
  EXPECT_EQ(settings.toJson(clock).dump(),
            R"({"push":true,"email":true,"categories":{)"
            R"("device":{"push":true,"email":false},"billing":{"push":true,"email":true},)"
            R"("storage":{"push":true,"email":true},"sharing":{"push":false,"email":true},)"
            R"("security":{"push":true,"email":true},"support":{"push":true,"email":true}},)"
            R"("quiet_hours":{"enabled":false,"start":"22:00","end":"07:00","allow_critical":true,)"
            R"("timezone_offset_minutes":330}})");
}

TEST(NotificationSettings, ACopyOwnsItsMaps) {
  NotificationSettings original = NotificationSettings::with(true, false, {{C::support, false}});
  EXPECT_FALSE(original.pushOn.at(C::support));
  EXPECT_FALSE(original.emailOn.at(C::device));
  // One override was given, yet the map holds all six categories, which is why the lookups with
  // at() do not throw.
  EXPECT_EQ(original.pushOn.size(), 6u);
  NotificationSettings copy = original;
  // The change goes to the copy. If the maps were shared, billing would turn off in the original
  // too.
  copy.pushOn[C::billing] = false;
  EXPECT_TRUE(original.pushOn.at(C::billing));
  EXPECT_EQ(parseNotificationCategory("support"), C::support);
  EXPECT_EQ(parseNotificationCategory("Support"), std::nullopt);
}

}  // namespace
}  // namespace zelvo::models
