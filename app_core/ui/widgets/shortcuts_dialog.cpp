/*
 * Builds the keyboard shortcuts modal from the shortcut table. showShortcutsDialog wraps a
 * scrolled ShortcutsBody in a modal card; the body turns each context into a column of titled
 * groups, and each row pairs a description with a KeyChordView. ShortcutColumns then places those
 * columns beside or below one another, depending on its width. Measuring and placing share the
 * same helpers in both custom widgets, so what is requested matches what is drawn or allocated.
 */
#include "ui/widgets/shortcuts_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_modal.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr double kCapPadX = 8;
constexpr double kCapPadY = 3;
constexpr double kCapBorder = 1;
constexpr double kCapRadius = 6;
constexpr double kPlusGap = 4;
constexpr double kOrGap = 8;

theme::TextStyle capStyle() { return AppText::bodyFace(600, 12.5, 12.5 * 1.2); }
theme::TextStyle joinStyle() { return AppText::bodyFace(400, 11.5, 16, {.color = AppColors::textMuted()}); }

// Widths and the height of a chord's pieces, as drawn.
struct PieceBox {
  ChordPiece piece;
  Glib::RefPtr<Pango::Layout> layout;
  double width;
};

// Shared by the size request and paint, so both see the same widths. A key adds 2 * (8 + 1) = 18
// px to its text, a joining "+" 2 * 4 = 8 and an alternative 2 * 8 = 16. Each piece is moved into
// its box only after its kind and text have been read.
std::vector<PieceBox> measurePieces(Gtk::Widget& widget, const KeyChord& chord) {
  std::vector<PieceBox> boxes;
  for (auto& piece : chordPieces(chord)) {
    const bool key = piece.kind == ChordPiece::Kind::key;
    auto layout = lineLayout(widget, piece.text, key ? capStyle() : joinStyle());
    const double gap = piece.kind == ChordPiece::Kind::alternative ? kOrGap : kPlusGap;
    const double width = key ? layoutWidth(layout) + 2 * (kCapPadX + kCapBorder) : layoutWidth(layout) + 2 * gap;
    boxes.push_back({std::move(piece), std::move(layout), width});
  }
  return boxes;
}

// Measured on a fixed "M" so that caps have one height whatever their key's text. A 15 px line
// gives 15 + 2 * (3 + 1) = 23.
double capHeight(Gtk::Widget& widget) {
  return layoutHeight(lineLayout(widget, "M", capStyle())) + 2 * (kCapPadY + kCapBorder);
}

// The caller owns the label; callers here release it into Gtk::manage, which hands it to the
// container it is packed in.
std::unique_ptr<Gtk::Label> styledLabel(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_xalign(0);
  applyTextStyle(*label, style);
  return label;
}

Gtk::Widget* spacer(Gtk::Box& into, int height) {
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, height);
  into.pack_start(*gap, false, false);
  return gap;
}

std::unique_ptr<Gtk::Widget> rowWidget(const ShortcutRow& row) {
  auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  line->set_margin_top(3);
  line->set_margin_bottom(3);
  auto* description = Gtk::manage(styledLabel(row.description, AppText::bodyFace(500, 13.5, 17)).release());
  // Wrapping lets the description give way on narrow widths while the chord, packed without
  // expanding, keeps its size.
  description->set_line_wrap(true);
  description->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  description->set_valign(Gtk::ALIGN_CENTER);
  line->pack_start(*description, true, true);
  auto* keys = Gtk::make_managed<KeyChordView>(row.chord);
  keys->set_valign(Gtk::ALIGN_CENTER);
  line->pack_start(*keys, false, false);
  return line;
}

std::unique_ptr<Gtk::Widget> contextColumn(const ShortcutContext& context) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  if (context.title) {
    spacer(*column, 16);
    auto* title = Gtk::manage(styledLabel(*context.title, AppText::headingXs()).release());
    title->get_accessible()->set_role(Atk::ROLE_HEADING);
    column->pack_start(*title, false, false);
    spacer(*column, 2);
  }
  for (const auto& group : context.groups) {
    spacer(*column, 14);
    auto style = AppText::bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1});
    column->pack_start(*Gtk::manage(styledLabel(group.title, style).release()), false, false);
    spacer(*column, 4);
    for (const auto& row : group.rows) column->pack_start(*Gtk::manage(rowWidget(row).release()), false, false);
  }
  // Side by side, a short column is allocated the full height of the container; this keeps its
  // content at the top.
  column->set_valign(Gtk::ALIGN_START);
  column->show_all();
  return column;
}

}  // namespace

// Both callbacks read chord_, which is constructed after the PaintedBox base, so they must not run
// before the initialiser list is done.
KeyChordView::KeyChordView(KeyChord chord)
    : PaintedBox(
          [this](int& width, int& height) {
            double total = 0;
            for (const auto& box : measurePieces(*this, chord_)) total += box.width;
            // Rounded up, since text widths can be fractional and a truncated request would cut
            // the last piece.
            width = static_cast<int>(std::ceil(total));
            height = static_cast<int>(std::ceil(capHeight(*this)));
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) { paint(canvas, height); }),
      chord_(std::move(chord)) {
  get_accessible()->set_name(chordText(chord_));
}

void KeyChordView::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double height) {
  cairo_t* cr = canvas->cobj();
  const double cap = capHeight(*this);
  // Centres the caps when the widget is given more height than it asked for.
  const double top = (height - cap) / 2;
  double x = 0;
  for (const auto& box : measurePieces(*this, chord_)) {
    const double textHeight = layoutHeight(box.layout);
    if (box.piece.kind == ChordPiece::Kind::key) {
      // The path is inset by half the border so that the 1 px stroke falls on whole pixels within
      // the box. The fill preserves the path for that stroke.
      roundedRectangle(cr, x + 0.5, top + 0.5, box.width - 1, cap - 1, kCapRadius);
      setSourceColor(cr, AppColors::surface2());
      cairo_fill_preserve(cr);
      setSourceColor(cr, AppColors::border());
      cairo_set_line_width(cr, kCapBorder);
      cairo_stroke(cr);
      showLayout(cr, box.layout, x + kCapPadX + kCapBorder, top + (cap - textHeight) / 2);
    } else {
      const double gap = box.piece.kind == ChordPiece::Kind::alternative ? kOrGap : kPlusGap;
      showLayout(cr, box.layout, x + gap, top + (cap - textHeight) / 2);
    }
    x += box.width;
  }
}

// The pointers in columns_ own the widgets, while set_parent attaches them to this container.
// Having no window of its own, the container places its children in its parent window's
// coordinates.
ShortcutColumns::ShortcutColumns(std::vector<std::unique_ptr<Gtk::Widget>> columns) : columns_(std::move(columns)) {
  set_has_window(false);
  for (auto& column : columns_) column->set_parent(*this);
}

// Detaches the columns while the container still exists, before columns_ destroys them. The parent
// check skips a column that was already removed.
ShortcutColumns::~ShortcutColumns() {
  for (auto& column : columns_) {
    if (column && column->get_parent() == this) column->unparent();
  }
}

// The callback may remove the column it is given. That only unparents it and leaves the vector
// unchanged, so the loop stays valid.
void ShortcutColumns::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  for (auto& column : columns_) {
    if (column && column->get_parent() == this) callback(column->gobj(), data);
  }
}

void ShortcutColumns::on_add(Gtk::Widget*) { g_warning("ShortcutColumns takes its columns when made"); }

// The entry stays in columns_, which is why forall_vfunc and the destructor check the parent.
void ShortcutColumns::on_remove(Gtk::Widget* widget) {
  if (widget) widget->unparent();
}

Gtk::SizeRequestMode ShortcutColumns::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// Truncates so that columns and gaps together fit the width: three columns in 1000 px with a gap
// of 24 would get (1000 - 48) / 3, so 317 each. Stacked columns take the full width.
int ShortcutColumns::columnWidth(int width) const {
  if (!shortcutColumnsSideBySide(width, columns_.size())) return width;
  const double gaps = kShortcutColumnGap * static_cast<double>(columns_.size() - 1);
  return std::max(0, static_cast<int>((width - gaps) / static_cast<double>(columns_.size())));
}

// Asks for the widest column rather than the sum, so the container can still shrink to the stacked
// layout.
void ShortcutColumns::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (const auto& column : columns_) {
    int columnMin = 0, columnNat = 0;
    column->get_preferred_width(columnMin, columnNat);
    minimum = std::max(minimum, columnMin);
    natural = std::max(natural, columnNat);
  }
}

// Without a given width, the height is the one needed at the natural width.
void ShortcutColumns::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0, ignored = 0;
  get_preferred_width_vfunc(ignored, width);
  get_preferred_height_for_width_vfunc(width, minimum, natural);
}

// Columns 300 and 420 px high need 420 side by side but 720 stacked. The layout test and column
// width must stay the same as in on_size_allocate, or the height requested won't suit the
// placement.
void ShortcutColumns::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  const bool side = shortcutColumnsSideBySide(width, columns_.size());
  const int each = columnWidth(width);
  minimum = natural = 0;
  for (const auto& column : columns_) {
    int columnMin = 0, columnNat = 0;
    column->get_preferred_height_for_width(each, columnMin, columnNat);
    minimum = side ? std::max(minimum, columnMin) : minimum + columnMin;
    natural = side ? std::max(natural, columnNat) : natural + columnNat;
  }
}

void ShortcutColumns::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void ShortcutColumns::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  const bool side = shortcutColumnsSideBySide(width, columns_.size());
  const int each = columnWidth(width);
  int x = allocation.get_x();
  int y = allocation.get_y();
  for (auto& column : columns_) {
    int minimum = 0, natural = 0;
    // Text wraps, so the height has to be asked for at the column's final width; it also sets
    // where the next stacked column starts.
    column->get_preferred_height_for_width(each, minimum, natural);
    Gtk::Allocation place(x, y, each, side ? std::max(natural, allocation.get_height()) : natural);
    column->size_allocate(place);
    if (side) {
      x += each + static_cast<int>(kShortcutColumnGap);
    } else {
      y += natural;
    }
  }
}

ShortcutsBody::ShortcutsBody(bool phone) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  std::vector<std::unique_ptr<Gtk::Widget>> columns;
  for (const auto& context : shortcutContexts(phone)) columns.push_back(contextColumn(context));
  // The body keeps ownership of this container through columns_, unlike the managed spacer and
  // footnote packed after it.
  columns_ = std::make_unique<ShortcutColumns>(std::move(columns));
  pack_start(*columns_, false, false);
  spacer(*this, 14);
  pack_start(*Gtk::manage(styledLabel("Esc closes this list.", AppText::footnote()).release()), false, false);
  set_margin_start(22);
  set_margin_top(4);
  set_margin_end(22);
  set_margin_bottom(22);
  show_all();
}

Future<std::optional<bool>> showShortcutsDialog(Gtk::Widget& context, bool phone) {
  auto builder = [phone](bool fillsWindow) -> std::unique_ptr<Gtk::Widget> {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Taken before `content` is moved into the card. The move passes on ownership and leaves the
    // box at its address, so the close button can still find its modal through it.
    Gtk::Box* self = content.get();
    content->pack_start(*Gtk::make_managed<AppModalTitleBar>("Keyboard shortcuts", "Close keyboard shortcuts",
                                                             [self] { popModal(*self); }),
                        false, false);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No horizontal scrolling: the body is held to the available width, so descriptions wrap and
    // only the height scrolls.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*Gtk::make_managed<ShortcutsBody>(phone));
    content->pack_start(*scroller, true, true);
    content->show_all();
    return std::make_unique<AppModalCard>(fillsWindow, std::move(content));
  };
  return showAppModal<bool>(context, "Close keyboard shortcuts", builder,
                            ModalOptions{.maxWidth = phone ? 560.0 : layout::kModalMaxWidth});
}

}  // namespace zelvo::ui
