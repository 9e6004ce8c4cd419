/*
 * Builds a notification page and a release view from service answers, filling in when the count or
 * the "release" wrapper is absent.
 */
#include "core/api/dto/notification_views.h"

#include <algorithm>

namespace zelvo::api {

NotificationPage NotificationPage::fromAnswer(JsonRef answer) {
  JsonReader reader(std::move(answer));
  NotificationPage page{reader.readEachView<ApiNotification>("notifications"), 0};
  std::optional<std::int64_t> count = reader.readNumberOrNone("unread_count");
  page.unreadCount = count ? *count
                           : std::count_if(page.notifications.begin(), page.notifications.end(),
                                           [](const ApiNotification& n) { return n.unread(); });
  return page;
}

ApiAppRelease ApiAppRelease::fromAnswer(JsonRef answer) {
  JsonReader reader(std::move(answer));
  if (JsonRef release = reader.readObjectIfAny("release")) return ApiAppRelease(std::move(release));
  // The answer was moved into the reader above, so the whole of it is reachable only through
  // shared() here.
  return ApiAppRelease(reader.shared());
}

}  // namespace zelvo::api
