#pragma once

#include <cairo.h>
#include <cairomm/context.h>
#include <glibmm/refptr.h>
#include <pangomm/layout.h>

#include <optional>
#include <string>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// One line of plain text (never markup: labels may come from the service), optionally cut with an ellipsis at
// `maxWidth`.
Glib::RefPtr<Pango::Layout> lineLayout(Gtk::Widget& widget, const std::string& text, const theme::TextStyle& style,
                                       std::optional<int> maxWidth = std::nullopt);
int layoutWidth(const Glib::RefPtr<Pango::Layout>& layout);
int layoutHeight(const Glib::RefPtr<Pango::Layout>& layout);
void showLayout(cairo_t* cr, const Glib::RefPtr<Pango::Layout>& layout, double x, double y);

// Component-wise mix from `a` (t = 0) to `b` (t = 1), alpha included: for animated colour changes.
theme::Color mixColor(theme::Color a, theme::Color b, double t);

// Draws `layout` centred horizontally in `width` at `y`, scaled down (never up) when it is wider.
void showLayoutFitted(cairo_t* cr, const Glib::RefPtr<Pango::Layout>& layout, double width, double y);

// A bar's ground in `ground`, with the 1-unit divider line along its top edge.
void paintBarGround(cairo_t* cr, double width, theme::Color ground);

// Paints an icon in a size × size box at (x, y); the stroke defaults to the icon's own.
void paintIconAt(const Cairo::RefPtr<Cairo::Context>& canvas, const IconSpec& spec, theme::Color color, double x, double y, double size,
                 std::optional<double> strokeWidth = std::nullopt,
                 std::optional<theme::Color> knockout = std::nullopt);

}  // namespace zelvo::ui
