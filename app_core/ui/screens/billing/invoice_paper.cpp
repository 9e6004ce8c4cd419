/*
 * Lays out an invoice as a sheet of paper and paints it with Cairo. drawingFor() runs the compose
 * functions from the top down through a Composer, which records placed texts and rules in a
 * Drawing for one width. Height requests and on_draw() share that cached Drawing, so what is
 * measured is what is painted. Each compose function takes the y where its part starts and returns
 * where it ends. A new width or a style change causes a fresh layout.
 */
#include "ui/screens/billing/invoice_paper.h"

#include <atkmm/object.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/theme/app_text.h"
#include "core/theme/shadows.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using billing::paperColor;
using billing::PaperInk;
using theme::AppText;
using theme::TextStyle;

constexpr double kPad = 28;
constexpr double kPaperRadius = 6;
constexpr double kColumnGap = 24;
constexpr double kValueGap = 12;  // between a total's label and its value
// Less the padding on both sides, the minimum leaves 320 - 56 = 264 pixels for content and the
// natural width 560 - 56 = 504.
constexpr int kMinimumWidth = 320;
constexpr int kNaturalWidth = 560;
constexpr int kPaperShadowReach = 40;  // the card shadow's blur and drop below the paper

TextStyle inked(TextStyle style, PaperInk ink) { return style.withColor(paperColor(ink)); }

TextStyle brandStyle() { return inked(AppText::displayFace(600, 20, 26), PaperInk::ink); }
TextStyle kindStyle() {
  return AppText::bodyFace(700, 16, 20, {.color = paperColor(PaperInk::ink), .letterSpacing = 1.2});
}
TextStyle smallStyle() { return AppText::bodyFace(400, 12, 17, {.color = paperColor(PaperInk::muted)}); }
TextStyle bodyStyle() { return AppText::bodyFace(400, 13.5, 19, {.color = paperColor(PaperInk::ink)}); }
TextStyle amountStyle() {
  return AppText::bodyFace(400, 13.5, 19, {.color = paperColor(PaperInk::ink), .tabular = true});
}
TextStyle statusStyle(PaperInk ink) {
  return AppText::bodyFace(700, 12, 17, {.color = paperColor(ink), .letterSpacing = 0.8});
}
TextStyle eyebrowStyle() {
  TextStyle style = inked(AppText::eyebrow().withSize(9.5), PaperInk::muted);
  style.letterSpacing = 1.1;
  return style;
}
TextStyle totalLabelStyle(bool strong) {
  return strong ? AppText::bodyFace(700, 13.5, 20, {.color = paperColor(PaperInk::ink)})
                : AppText::bodyFace(400, 12, 17, {.color = paperColor(PaperInk::ink)});
}
TextStyle totalValueStyle(bool strong) {
  return AppText::bodyFace(strong ? 700 : 500, strong ? 15 : 12.5, 20,
                           {.color = paperColor(PaperInk::ink), .tabular = true});
}

// Pango counts in units of 1/PANGO_SCALE pixel, and the baseline is that of the layout's first
// line.
double baselineOf(const Glib::RefPtr<Pango::Layout>& layout) {
  return static_cast<double>(layout->get_baseline()) / PANGO_SCALE;
}

}  // namespace

// The paper laid out for one width: every text where it goes, and the rules between the parts.
struct InvoicePaper::Drawing {
  struct Text {
    Glib::RefPtr<Pango::Layout> layout;
    double x = 0;
    double y = 0;
    double scale = 1;  // below 1 for a line shrunk to fit its column
  };

  // The width doubles as the cache key: drawingFor() reuses the drawing only when it matches
  // exactly.
  int width = 0;
  double height = 0;
  std::vector<Text> texts;
  std::vector<double> rules;  // tops of the 1-pixel rules across the inner width
};

namespace {

// Lays the rows out from the top down; `y` is where the next part starts.
class Composer {
 public:
  // At a width of 560 the content runs from left 28 to right 532, 504 wide. A width below twice
  // the padding gives an inner width of 0 rather than a negative one.
  Composer(Gtk::Widget& widget, InvoicePaper::Drawing& drawing)
      : widget_(widget), drawing_(drawing), left_(kPad), inner_(std::max(0.0, drawing.width - 2 * kPad)) {}

  double left() const { return left_; }
  double inner() const { return inner_; }
  double right() const { return left_ + inner_; }

  Glib::RefPtr<Pango::Layout> line(const std::string& text, const TextStyle& style,
                                   std::optional<double> maxWidth = std::nullopt) {
    std::optional<int> limit;
    // Rounded down so that the limit never exceeds the column: 302.4 becomes 302. Callers may pass
    // a negative width when a neighbour takes all the room; it counts as 0.
    if (maxWidth) limit = static_cast<int>(std::floor(std::max(0.0, *maxWidth)));
    return lineLayout(widget_, text, style, limit);
  }

  // Places `layout` with its top at `y`; gives its height.
  double put(const Glib::RefPtr<Pango::Layout>& layout, double x, double y, double scale = 1) {
    // The position is that of the unscaled origin, while the returned height is scaled, so a line
    // shrunk to 0.8 also takes only 0.8 of its height from the flow.
    drawing_.texts.push_back({layout, x, y, scale});
    return layoutHeight(layout) * scale;
  }

  double putAtEnd(const Glib::RefPtr<Pango::Layout>& layout, double y) {
    return put(layout, right() - layoutWidth(layout), y);
  }

  // A label at `x` and a value at the end on one shared baseline; gives the row's height.
  double putRow(const Glib::RefPtr<Pango::Layout>& label, double x, const Glib::RefPtr<Pango::Layout>& value,
                double y) {
    // The deeper baseline sets the row. With baselines at 14 for the label and 16 for the value,
    // the label starts at y + 2 and the value at y.
    const double baseline = std::max(baselineOf(label), baselineOf(value));
    const double labelTop = y + baseline - baselineOf(label);
    const double valueTop = y + baseline - baselineOf(value);
    put(label, x, labelTop);
    putAtEnd(value, valueTop);
    return std::max(labelTop + layoutHeight(label), valueTop + layoutHeight(value)) - y;
  }

  // Rounding puts the 1-pixel rule on a whole pixel of the paper, so it is not smeared over two.
  void rule(double y) { drawing_.rules.push_back(std::round(y)); }

 private:
  Gtk::Widget& widget_;
  InvoicePaper::Drawing& drawing_;
  double left_;
  double inner_;
};

double composeHeader(Composer& paper, const billing::InvoicePaperRows& rows, double y) {
  // The stack at the end may take at most 60 percent of the inner width, which leaves room for the
  // brand at the start.
  const double limit = paper.inner() * 0.6;
  std::vector<Glib::RefPtr<Pango::Layout>> stack{paper.line(rows.title, kindStyle(), limit)};
  if (!rows.reference.empty()) stack.push_back(paper.line(rows.reference, smallStyle(), limit));
  if (!rows.date.empty()) stack.push_back(paper.line(rows.date, smallStyle(), limit));
  if (!rows.status.empty()) stack.push_back(paper.line(rows.status, statusStyle(rows.statusInk), limit));
  double stackWidth = 0;
  double bottom = y;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    stackWidth = std::max<double>(stackWidth, layoutWidth(stack[i]));
    // `bottom` moves past each line plus its gap, and the last line's gap stays in the returned
    // height.
    bottom += paper.putAtEnd(stack[i], bottom) + (i == 0 ? 4 : 1);  // the kind stands a little apart
  }
  // Composed last because its limit depends on the widest line of the stack: with an inner width
  // of 504 and a stack 200 wide, it gets 504 - 200 - 24 = 280.
  const auto brand = paper.line("Zelvo Cloud", brandStyle(), paper.inner() - stackWidth - kColumnGap);
  return std::max(bottom, y + paper.put(brand, paper.left(), y));
}

double composeBilling(Composer& paper, const billing::InvoicePaperRows& rows, double y) {
  // Without a service the billed party has the full width. With one, 504 splits into two columns
  // of (504 - 24) / 2 = 240, and the second starts at 28 + 240 + 24 = 292.
  const double column = rows.service ? (paper.inner() - kColumnGap) / 2 : paper.inner();
  double left = y + paper.put(paper.line("BILLED TO", eyebrowStyle(), column), paper.left(), y) + 5;
  // One line, shrunk rather than cut: an address is only useful whole.
  const auto billed = paper.line(rows.billedTo, bodyStyle());
  const double natural = layoutWidth(billed);
  left += paper.put(billed, paper.left(), left, natural > column && natural > 0 ? column / natural : 1);
  if (!rows.service) return left;

  const double x = paper.left() + column + kColumnGap;
  double right = y + paper.put(paper.line("SERVICE", eyebrowStyle(), column), x, y) + 5;
  if (!rows.service->phoneName.empty())
    right += paper.put(paper.line(rows.service->phoneName, bodyStyle(), column), x, right);
  right += paper.put(paper.line(rows.service->description, smallStyle(), column), x, right);
  if (!rows.service->period.empty())
    right += paper.put(paper.line(rows.service->period, smallStyle(), column), x, right);
  // The longer column decides where the next part starts.
  return std::max(left, right);
}

double composeTotals(Composer& paper, const billing::InvoicePaperRows& rows, double y) {
  for (const billing::PaperTotal& total : rows.totals) {
    const auto value = paper.line(total.value, totalValueStyle(total.strong));
    // The width beside the value: one part kept empty, three for the label.
    const double beside = std::max(0.0, paper.inner() - layoutWidth(value) - kValueGap);
    const auto label = paper.line(total.label, totalLabelStyle(total.strong), beside * 3 / 4);
    y += paper.putRow(label, paper.left() + beside / 4, value, y) + 6;
  }
  return y;
}

}  // namespace

InvoicePaper::InvoicePaper(const api::ApiInvoice& invoice, const std::string& billedTo, const Clock& clock)
    : InvoicePaper(billing::invoicePaperRows(invoice, billedTo, clock)) {}

InvoicePaper::InvoicePaper(billing::InvoicePaperRows rows) : rows_(std::move(rows)) {
  // The paper draws on its parent's window. GTK still hands on_draw() a context whose origin is
  // the widget's corner, so the coordinates there start at 0.
  set_has_window(false);
  // The text is only painted, so there are no child labels for a screen reader to find. The whole
  // paper is presented as one image whose name carries the content.
  if (auto accessible = get_accessible()) {
    accessible->set_role(Atk::ROLE_IMAGE);
    accessible->set_name(rows_.accessibleLabel);
  }
}

InvoicePaper::~InvoicePaper() = default;

// The returned reference lasts until a call with another width or a style change replaces the
// drawing.
const InvoicePaper::Drawing& InvoicePaper::drawingFor(int width) const {
  if (drawing_ && drawing_->width == width) return *drawing_;
  auto drawing = std::make_unique<Drawing>();
  drawing->width = width;
  Composer paper(const_cast<InvoicePaper&>(*this), *drawing);
  double y = composeHeader(paper, rows_, kPad) + 18;
  paper.rule(y);
  y = composeBilling(paper, rows_, y + 17) + 16;
  paper.rule(y);
  y += 9;
  y += paper.putRow(paper.line("DESCRIPTION", eyebrowStyle()), paper.left(), paper.line("AMOUNT", eyebrowStyle()), y) +
       8;
  paper.rule(y);
  y += 13;
  const auto amount = paper.line(rows_.lineAmount, amountStyle());
  // The amount is measured first and keeps its full width; the description gets what remains after
  // the column gap.
  const double room = paper.inner() - layoutWidth(amount) - kColumnGap;
  y += paper.putRow(paper.line(rows_.description, bodyStyle(), room), paper.left(), amount, y) + 12;
  paper.rule(y);
  y = composeTotals(paper, rows_, y + 13) + 18;
  auto closing = paper.line(rows_.closing, smallStyle());
  // The width must be set before put() measures the layout, or the height would miss the wrapped
  // lines. Pango takes it in its own units.
  closing->set_width(static_cast<int>(paper.inner()) * PANGO_SCALE);
  closing->set_wrap(Pango::WRAP_WORD_CHAR);
  y += paper.put(closing, paper.left(), y);
  // Rounded up because the height request casts to int, which would otherwise cut off a fraction
  // of the bottom padding.
  drawing->height = std::ceil(y + kPad);
  drawing_ = std::move(drawing);
  return *drawing_;
}

Gtk::SizeRequestMode InvoicePaper::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void InvoicePaper::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = kMinimumWidth;
  natural = kNaturalWidth;
}

void InvoicePaper::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // Asked for a height with no width given, GTK gets the one that belongs to the natural width.
  get_preferred_height_for_width_vfunc(kNaturalWidth, minimum, natural);
}

void InvoicePaper::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Narrower requests are answered as if for 320, the smallest width the paper asks for. Minimum
  // and natural are equal, as a given width has just one height.
  minimum = natural = static_cast<int>(drawingFor(std::max(width, kMinimumWidth)).height);
}

void InvoicePaper::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void InvoicePaper::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // The shadow falls outside the allocation, and GTK would leave it unpainted without a wider
  // clip. The clip is set after the allocation, reaching 40 pixels past it on all sides.
  Gtk::Allocation clip(allocation.get_x() - kPaperShadowReach, allocation.get_y() - kPaperShadowReach,
                       allocation.get_width() + 2 * kPaperShadowReach, allocation.get_height() + 2 * kPaperShadowReach);
  set_clip(clip);
}

void InvoicePaper::on_style_updated() {
  Gtk::Widget::on_style_updated();
  drawing_.reset();  // the desktop's text scale may have changed
  queue_resize();
}

bool InvoicePaper::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const Drawing& drawing = drawingFor(get_allocated_width());
  const double width = drawing.width;
  // The ground and its shadow stop at the allocated height if that is less than the drawing needs.
  const double height = std::min<double>(drawing.height, get_allocated_height());
  cairo_t* cr = canvas->cobj();
  ShadowPainter::shared().paint(cr, 0, 0, width, height, kPaperRadius, theme::Shadows::card());
  setSourceColor(cr, billing::kPaperGround);
  roundedRectangle(cr, 0, 0, width, height, kPaperRadius);
  cairo_fill(cr);

  setSourceColor(cr, paperColor(PaperInk::rule));
  // The rules are gathered into one path, which the single fill below paints.
  for (const double y : drawing.rules) cairo_rectangle(cr, kPad, y, width - 2 * kPad, 1);
  cairo_fill(cr);

  for (const Drawing::Text& text : drawing.texts) {
    if (text.scale == 1) {
      showLayout(cr, text.layout, text.x, text.y);
      continue;
    }
    cairo_save(cr);
    // Moving before scaling keeps x and y in unscaled pixels, so the line shrinks towards its own
    // top left corner.
    cairo_translate(cr, text.x, text.y);
    cairo_scale(cr, text.scale, text.scale);
    showLayout(cr, text.layout, 0, 0);
    cairo_restore(cr);
  }
  return false;
}

}  // namespace zelvo::ui
