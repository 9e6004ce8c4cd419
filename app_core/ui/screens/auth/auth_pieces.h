#pragma once

#include <string>

namespace Gtk {
class Label;
}

namespace zelvo::api {
struct PendingPrompt;
}

namespace zelvo::ui {

// The words of this area's sheets: a centred title, and the centred, wrapping text under it.
void setSheetTitle(Gtk::Label& label, const std::string& text);
void setSheetText(Gtk::Label& label, const std::string& text);

// Keeps the code prompt that is open, and drops it once it closes, without waiting: nothing serves the store on
// this desktop, and a sheet never waits on it. Each call has a store of its own on the clock of the moment.
void keepPendingPrompt(api::PendingPrompt prompt);
void dropPendingPrompt();

}  // namespace zelvo::ui
