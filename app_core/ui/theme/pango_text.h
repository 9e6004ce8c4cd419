#pragma once

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <pango/pango.h>

#include <memory>

#include "core/theme/text_style.h"

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk
namespace Pango {
class Layout;
}

namespace zelvo::ui {

// The desktop's text scale: GtkSettings "gtk-xft-dpi" against 96 dpi (1 when unset). Sizes and line heights grow
// with it; letter spacing does not.
double textScale();

struct PangoDeleter {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoDeleter>;
using AttrListPtr = std::unique_ptr<PangoAttrList, PangoDeleter>;

// Family, weight, absolute pixel size and variable axes ("wght=600,opsz=24").
FontDescriptionPtr fontDescription(const theme::TextStyle& style, double scale);

// Everything a style sets, over the whole text: font, colour, letter spacing, line height in pixels (the extra
// leading split evenly above and below), OpenType features, underline. Letter spacing follows Pango: between
// graphemes, none after the last.
AttrListPtr textAttributes(const theme::TextStyle& style, double scale);

// A layout of `text` in `style` on `widget`'s Pango context, at the desktop's text scale.
Glib::RefPtr<Pango::Layout> styledLayout(Gtk::Widget& widget, const Glib::ustring& text, const theme::TextStyle& style);

// Sets `style` on a label (its attributes replace the label's own).
void applyTextStyle(Gtk::Label& label, const theme::TextStyle& style);

}  // namespace zelvo::ui
