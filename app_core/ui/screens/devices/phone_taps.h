#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// A click on a phone of the list: inside the shell the shell opens it, else deviceTap.
void deviceTileTap(Gtk::Widget& context, const std::string& id);
// The entry point of other screens and of the list's alerts: exactly deviceTileTap.
void showPhonePage(Gtk::Widget& context, const std::string& id);
// The tap rules without the shell: a hold toast, the phone's page or renew page pushed on the nearest navigator,
// or the phone marked used and opened. An unknown id does nothing. Returns at once.
void deviceTap(Gtk::Widget& context, const std::string& id);

// Puts deviceTap and showPhonePage in the table of actions.
void definePhoneTaps();

}  // namespace zelvo::ui
