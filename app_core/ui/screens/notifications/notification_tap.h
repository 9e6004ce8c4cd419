#pragma once

#include "core/models/app_notification.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Runs the opening rule for a tapped notification shown at `context`: in a panel (`inPanel`) the panel closes and
// the place opens in the live shell's pane, else at `context`. Nothing of `context` is used once the panel closed.
void openTappedNotification(Gtk::Widget& context, const models::AppNotification& row, bool inPanel);

// The one way the list is shown: clears the tray, starts the list's load, then beside the sidebar of a wide shell
// (a second call closes it there), else in a side panel from the left.
void openNotifications(Gtk::Widget& context);

}  // namespace zelvo::ui
