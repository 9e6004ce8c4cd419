#pragma once

#include <string>

#include "core/theme/text_style.h"

namespace Gtk {
class Label;
}

namespace zelvo::ui {

// Sets `text` on a left-aligned label as plain text (never markup) in `style`, at most `lines` lines and cut with an
// ellipsis beyond them.
void setTextLines(Gtk::Label& label, const std::string& text, const theme::TextStyle& style, int lines = 1);

}  // namespace zelvo::ui
