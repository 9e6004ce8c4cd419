#pragma once

#include <memory>

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// The window's content. Until the shell exists it is a plain branded page.
std::unique_ptr<Gtk::Widget> makeRootView();

}  // namespace zelvo::ui
