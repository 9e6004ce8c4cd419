/*
 * Defines notification row icons, each a rounded frame with a few marks inside or across its edge.
 */
#include "core/theme/icons/notification_icons.h"

namespace zelvo::icons {

using enum IconPaint;

// The tail starts and ends at y = 16.5, the bubble's bottom edge (4.5 + 12), so it must follow the
// rectangle's height.
const IconSpec notificationChat{{iconRect(stroke, 3.5, 4.5, 17, 12, 4), iconPath(stroke, "M8.6 16.5 7.2 20.4l4.9-3.9")}};

const IconSpec notificationPhone{{iconRect(stroke, 6.5, 2.5, 11, 19, 3.2), iconCircle(fill, 12, 5.6, 0.9)}};

const IconSpec notificationDownload{{iconRect(stroke, 4.5, 4.5, 15, 15, 4), iconPath(stroke, "M12 8.5v6"),
                                     iconPath(stroke, "M9.5 12.2 12 14.7l2.5-2.5")}};

const IconSpec notificationCalendar{{iconRect(stroke, 4.5, 5.5, 15, 14, 3), iconPath(stroke, "M4.5 10h15"),
                                     iconPath(stroke, "M8.5 3.8v3.4"), iconPath(stroke, "M15.5 3.8v3.4")}};

}  // namespace zelvo::icons
