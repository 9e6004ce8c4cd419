#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// The icons of the notification list's rows, stroked at 1.7 (the exclamation mark is warningMark).
extern const IconSpec notificationChat;      // a speech bubble with a tail at its lower left
extern const IconSpec notificationPhone;     // a tall rounded rectangle with a dot at the top
extern const IconSpec notificationDownload;  // a framed down arrow
extern const IconSpec notificationCalendar;  // a calendar page with two rings

}  // namespace zelvo::icons
