/*
 * Fills a label with plain text that ends in an ellipsis when cut, and turns wrapping on when more
 * than one line is allowed.
 */
#include "ui/widgets/text_lines.h"

#include <gtkmm/label.h>

#include "ui/theme/pango_text.h"

namespace zelvo::ui {

void setTextLines(Gtk::Label& label, const std::string& text, const theme::TextStyle& style, int lines) {
  label.set_text(text);
  label.set_xalign(0);
  label.set_ellipsize(Pango::ELLIPSIZE_END);
  if (lines > 1) {
    label.set_line_wrap(true);
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label.set_lines(lines);
  }
  applyTextStyle(label, style);
}

}  // namespace zelvo::ui
