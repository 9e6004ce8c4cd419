#pragma once

namespace zelvo::ui {

// Puts the notification list in the table of pages (the shell's actions open it).
void defineNotificationsPages();

}  // namespace zelvo::ui
