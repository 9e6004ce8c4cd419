#pragma once

#include <string>

#include "core/theme/color.h"

namespace Gtk {
class Label;
}

namespace zelvo::ui {

// The words of the sharing sheets: a title at the start, and wrapping plain text in `color`.
void setShareTitle(Gtk::Label& label, const std::string& text);
void setShareText(Gtk::Label& label, const std::string& text, theme::Color color);

}  // namespace zelvo::ui
