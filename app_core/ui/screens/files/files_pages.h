#pragma once

namespace zelvo::ui {

// A phone's files as a page (the viewer's side), and "Files" from the phone's menus and tools as a side panel.
void defineFilesPages();

}  // namespace zelvo::ui
