/*
 * Lays the words of the sharing sheets into labels that already exist: both setters pass their
 * text and style to one helper, which makes the label left-aligned plain text that wraps.
 */
#include "ui/screens/sharing/sharing_text.h"

#include <gtkmm/label.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

void wrapping(Gtk::Label& label, const std::string& text, const theme::TextStyle& style) {
  label.set_text(text);  // plain text, never markup
  label.set_xalign(0);
  label.set_line_wrap(true);
  // WORD_CHAR breaks inside a word that is too long for the line, such as an e-mail address.
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  applyTextStyle(label, style);
}

}  // namespace

void setShareTitle(Gtk::Label& label, const std::string& text) {
  wrapping(label, text,
           AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}).withColor(AppColors::textPrimary()));
}

void setShareText(Gtk::Label& label, const std::string& text, theme::Color color) {
  wrapping(label, text, AppText::bodyFace(400, 13, 18).withColor(color));
}

}  // namespace zelvo::ui
