#include "ui/screens/notifications/notifications_pages.h"

#include "ui/app/pages.h"
#include "ui/screens/notifications/notifications_screen.h"

namespace zelvo::ui {

void defineNotificationsPages() {
  // Every place that builds the list shows it in a panel: the column beside the sidebar or the side panel.
  Pages::define(PageKey::notifications, [](const PageArgs&) { return std::make_unique<NotificationsScreen>(true); });
}

}  // namespace zelvo::ui
