#pragma once

#include <string>

#include "core/util/async/completer.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class Route;

// Opens a phone's live screen from `context`, the first step that acts ending it: a hold's toast for a phone being
// set up or in maintenance; in the phone's own window, that window's viewer again; inside the shell's pane, the
// stage; a viewer of the phone already open, shown again; else the page address covered with the phone's and a
// viewer pushed over the whole window (taking `replacing`'s place once it is in). The future completes when that
// viewer has closed, however it closed, and at once in every other case. It does not mark the phone used.
Future<void> openPhone(Gtk::Widget& context, const std::string& id, Route* replacing = nullptr);

// Registers the stage page and the open-phone action in the page table.
void defineStagePages();

}  // namespace zelvo::ui
