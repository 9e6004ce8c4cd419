/*
 * Checks how notification, release and legal answers of the service are read, and what the app's
 * own records make of them. Each test parses a short JSON text into a view, whose getters read
 * fields on demand: a missing field gets a default, while one of the wrong type throws in the
 * getters tested for it. Releases and legal documents are then turned into model records. Times
 * are passed in for the day headings, so no test waits on a clock.
 */
#include "core/api/dto/notification_views.h"

#include <gtest/gtest.h>

#include "core/desktop/app_version.h"
#include "core/models/app_notification.h"
#include "core/models/app_release.h"
#include "core/models/legal_document.h"

namespace zelvo::api {
namespace {

// Parses a literal and shares it, since the views are built from a shared reference to the JSON.
JsonRef parsed(const char* text) { return shareJson(Json::parse(text)); }

TEST(NotificationViews, ANotificationIsUnreadUntilItsReadTimeIsAnInstant) {
  EXPECT_TRUE(ApiNotification(parsed(R"({"id":"n1"})")).unread());
  // A read time that does not parse counts as not read, the same as a missing one.
  EXPECT_TRUE(ApiNotification(parsed(R"({"id":"n1","read_at":"soon"})")).unread());
  EXPECT_FALSE(ApiNotification(parsed(R"({"id":"n1","read_at":"2026-03-01T10:00:00Z"})")).unread());
  EXPECT_THROW(ApiNotification(parsed(R"({"id":7})")).id(), JsonTypeError);
  EXPECT_THROW(ApiNotification(parsed(R"({"payload":[]})")).payload(), JsonTypeError);
  // A missing payload reads as an empty object, whereas the array in the line before has the wrong
  // type and throws.
  EXPECT_EQ(*ApiNotification(parsed(R"({})")).payload(), Json::object());
}

TEST(NotificationViews, APageCountsItsOwnUnreadWhenTheServiceDoesNot) {
  // Only "b" has a valid read time, so the page itself counts two unread, "a" and "c".
  const char* page = R"({"notifications":[{"id":"a"},{"id":"b","read_at":"2026-03-01T10:00:00Z"},{"id":"c"}]})";
  NotificationPage own = NotificationPage::fromAnswer(parsed(page));
  EXPECT_EQ(own.notifications.size(), 3u);
  EXPECT_EQ(own.unreadCount, 2);

  // A count given by the service wins over the listed entries, here 40 with a single notification
  // on the page.
  NotificationPage told = NotificationPage::fromAnswer(parsed(R"({"notifications":[{"id":"a"}],"unread_count":40})"));
  EXPECT_EQ(told.unreadCount, 40);
  EXPECT_EQ(NotificationPage::fromAnswer(parsed("{}")).unreadCount, 0);
  EXPECT_THROW(NotificationPage::fromAnswer(parsed(R"({"notifications":[1]})")), JsonTypeError);
}

TEST(NotificationViews, ReleaseAlternativeKeys) {
  // The more specific keys come first: latest_version beats latest, and min_version beats minimum.
  // A null is passed over for the next key, here max_version. When "release" is an object only
  // that object is read, so the outer 0.1.0 is ignored.
  const struct {
    const char* answer;
    const char* latest;
    const char* minimum;
  } cases[] = {
      {R"({"latest":"2.0.0","minimum":"1.5.0"})", "2.0.0", "1.5.0"},
      {R"({"latest_version":"2.1.0","latest":"2.0.0","min_version":"1.6.0","minimum":"1.5.0"})", "2.1.0", "1.6.0"},
      {R"({"latest_version":null,"max_version":"3.0.0","minimum_version":"1.0.0"})", "3.0.0", "1.0.0"},
      {R"({"release":{"latest":"4.0.0"},"latest":"0.1.0"})", "4.0.0", ""},
      {R"({"release":"none","latest":"0.2.0"})", "0.2.0", ""},  // no "release" object: read whole
      {R"({})", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ApiAppRelease release = ApiAppRelease::fromAnswer(parsed(c.answer));
    EXPECT_EQ(release.latest(), c.latest);
    EXPECT_EQ(release.minimum(), c.minimum);
  }
  // The address may come as store_url, and a whole number written as 1024.0 is accepted as a size,
  // while the text "1024" is not.
  ApiAppRelease full = ApiAppRelease::fromAnswer(
      parsed(R"({"store_url":"https://x/a.AppImage","size":1024.0,"sha256":"ab","arch":"x64"})"));
  EXPECT_EQ(full.url(), "https://x/a.AppImage");
  EXPECT_EQ(full.size(), 1024);
  EXPECT_THROW(ApiAppRelease(parsed(R"({"size":"1024"})")).size(), JsonTypeError);

  models::AppRelease record = models::AppRelease::from(full);
  EXPECT_EQ(record.sha256, "ab");
  // This answer names no versions at all, and an unknown version must neither block the app nor
  // announce an update.
  EXPECT_FALSE(record.blocks());
  EXPECT_FALSE(record.isNewerThan());
  // A release equal to the running version is not newer. The next two use 999999.0 as a version
  // above the running one.
  EXPECT_FALSE((models::AppRelease{.latest = std::string(AppVersion::current())}).isNewerThan());
  EXPECT_TRUE((models::AppRelease{.minimum = "999999.0", .latest = "999999.0"}).blocks());
  EXPECT_TRUE((models::AppRelease{.latest = "999999.0"}).isNewerThan());
}

TEST(NotificationViews, LegalDocumentIsTitledByItsKeyWithoutATitle) {
  models::LegalDocument terms = models::LegalDocument::from(ApiLegalDocument(parsed(R"({"key":"terms"})")));
  // The missing title is filled from the key, and the third field stays empty.
  EXPECT_EQ(terms, (models::LegalDocument{"terms", "terms", ""}));
  EXPECT_EQ(ApiLegalDocument(parsed(R"({"key":"privacy","title":"Privacy"})")).title(), "Privacy");
}

TEST(NotificationViews, DayHeadings) {
  using std::chrono::hours;
  // Midnight is chosen on purpose: 23 hours earlier is already the previous date, yet it is headed
  // TODAY, so the headings go by elapsed time and not by calendar day.
  const Instant now = Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 10));
  EXPECT_EQ(models::AppNotification::dayHeadingFor(now - hours(23), now), "TODAY");
  EXPECT_EQ(models::AppNotification::dayHeadingFor(now - hours(24), now), "THIS WEEK");
  // One hour short of seven days, 167 hours, is still this week; at exactly 168 the next heading
  // begins.
  EXPECT_EQ(models::AppNotification::dayHeadingFor(now - hours(24 * 7 - 1), now), "THIS WEEK");
  EXPECT_EQ(models::AppNotification::dayHeadingFor(now - hours(24 * 7), now), "EARLIER");

  // An event made on this computer has no id from the service, yet it starts out unread like any
  // other.
  models::AppNotification local = models::AppNotification::localEvent("Screenshot saved", "Pixel", "d1");
  EXPECT_EQ(local.severity, models::NotificationKind::appEvent);
  EXPECT_EQ(local.target, models::NotificationTarget::device);
  EXPECT_EQ(local.when, "just now");
  EXPECT_EQ(local.dayHeading, "TODAY");
  EXPECT_TRUE(local.unread);
  EXPECT_EQ(local.id, std::nullopt);
}

}  // namespace
}  // namespace zelvo::api
