/*
 * Shapes, sizes and paints the texts and icons of list rows and a centred page line, keeping Pango
 * layouts between draws. A KeptLine holds text and style and asks one process-wide cache for the
 * shaped layout; it keeps the last one, plus a cut copy for narrow widths. The widgets build on
 * it: setters drop what went stale and queue a resize only where the size can change, otherwise a
 * redraw. Layouts from the cache are shared, so code that needs a width, an ellipsis or wrapping
 * works on a copy. A style stays tied to the palette it was given under, and its colours are
 * translated at draw time once the brightness differs.
 */
#include "ui/widgets/row_lines.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/theme/app_colors.h"
#include "core/theme/palette_roles.h"
#include "ui/theme/icon_painter.h"
#include "ui/theme/look_key.h"
#include "ui/theme/painted_looks.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

namespace {

// A face as the layouts of one screen see it.
struct KeptLineFace {
  theme::TextStyle style;
  double scale = 1;
  // Resolution and font options come from the widget's Pango context: the same style under another
  // of either needs its own layout.
  double resolution = 0;
  unsigned long fontOptions = 0;
};

struct KeptLineShape {
  // Shared by the lines with this key: copy it before setting a width, ellipsis or wrapping, or
  // the other rows change too.
  Glib::RefPtr<Pango::Layout> layout;
  KeptLine::Size size;
};

// The lines shaped lately, by face and text: a list of thousands of rows shows a few faces and many repeated texts
// (prices, dates, terms). Main thread only.
class KeptLineShapes {
 public:
  static KeptLineShapes& shared() {
    static auto* shapes = new KeptLineShapes;  // never destroyed: widgets may outlive static destruction
    return *shapes;
  }

  // Finds or shapes the text in the widget's current face. The reference points into the list and
  // may dangle after the next call, which can evict the entry or clear the list, so callers copy
  // out what they need at once.
  const KeptLineShape& get(Gtk::Widget& widget, const std::string& text, const theme::TextStyle& style) {
    // The key is the face's index, a line break, then the text, as in "3\nAg". The index is digits
    // only, so the first line break ends it whatever the text holds. faceOf must run before the
    // look-up, since it may empty the cache.
    std::string key = std::to_string(faceOf(widget, style));
    key += '\n';
    key += text;
    if (auto found = byKey_.find(key); found != byKey_.end()) {
      // Splicing moves the node without invalidating iterators, so the one kept in the map stays
      // good.
      order_.splice(order_.begin(), order_, found->second);
      return found->second->second;
    }
    Glib::RefPtr<Pango::Layout> layout = lineLayout(widget, text, style);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    // The key is copied here and moved only on the next line, as both the list and the map need
    // it.
    order_.emplace_front(key, KeptLineShape{std::move(layout), {width, height}});
    byKey_.emplace(std::move(key), order_.begin());
    // The 257th entry pushes out the least recently used one. The map entry goes first, because
    // its key is read from the list node that is then destroyed.
    if (order_.size() > kKept) {
      byKey_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }

 private:
  static constexpr std::size_t kKept = 256;
  static constexpr std::size_t kFaces = 64;

  std::size_t faceOf(Gtk::Widget& widget, const theme::TextStyle& style) {
    PangoContext* context = widget.get_pango_context()->gobj();
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
    const KeptLineFace face{style, textScale(), pango_cairo_context_get_resolution(context),
                            options ? cairo_font_options_hash(options) : 0};
    // A linear search is enough for at most 64 faces; the plain numbers are compared before the
    // whole style.
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      const KeptLineFace& kept = faces_[i];
      if (kept.scale == face.scale && kept.resolution == face.resolution && kept.fontOptions == face.fontOptions &&
          kept.style == face.style) {
        return i;
      }
    }
    if (faces_.size() >= kFaces) {
      // Faces come and go with the palette and the text scale: the old ones are forgotten with their lines.
      faces_.clear();
      // Indices start again at 0 after this, so lines keyed by the old ones must go too: a kept
      // "0\nAg" would otherwise be handed out for a different face.
      order_.clear();
      byKey_.clear();
    }
    faces_.push_back(face);
    return faces_.size() - 1;
  }

  std::vector<KeptLineFace> faces_;
  std::list<std::pair<std::string, KeptLineShape>> order_;  // most recently used first
  std::unordered_map<std::string, std::list<std::pair<std::string, KeptLineShape>>::iterator> byKey_;
};

int keptLineHeight(Gtk::Widget& widget, const theme::TextStyle& style) {
  // Any text: the face sets the line's height.
  return KeptLine("Ag", style).measure(widget).height;
}

}  // namespace

// ---- KeptLine

KeptLine::KeptLine(std::string text, theme::TextStyle style)
    : text_(std::move(text)), style_(std::move(style)), styledUnder_(theme::AppColors::palette()) {}

bool KeptLine::set(const std::string& text) {
  if (text == text_) return false;
  text_ = text;
  forget();
  return true;
}

// The brightness counts as well as the style: the same colours given under another palette stand
// for that palette's roles, so the palette they are read against has to be renewed.
bool KeptLine::restyle(const theme::TextStyle& style) {
  if (style == style_ && theme::AppColors::palette().brightness == styledUnder_.brightness) return false;
  style_ = style;
  styledUnder_ = theme::AppColors::palette();
  forget();
  return true;
}

// Only this line's own references are dropped. The shared cache needs no clearing for new fonts
// settings, as its keys tell faces apart.
void KeptLine::forget() {
  shown_.reset();
  cut_.reset();
  cutFrom_.reset();
}

KeptLine::Size KeptLine::measure(Gtk::Widget& widget) const {
  return KeptLineShapes::shared().get(widget, text_, style_).size;
}

// Works in two steps: the full line is looked up again only after forget() or a brightness change,
// and the cut copy is remade only when that line or the width differs.
Glib::RefPtr<Pango::Layout> KeptLine::layoutAt(Gtk::Widget& widget, int width) {
  const theme::AppPalette& now = theme::AppColors::palette();
  if (!shown_ || shownUnder_ != now.brightness) {
    theme::TextStyle shown = style_;
    if (now.brightness != styledUnder_.brightness) {
      shown.color = theme::sameRoleIn(styledUnder_, now, style_.color);
      shown.underlineColor = theme::sameRoleIn(styledUnder_, now, style_.underlineColor);
    }
    const KeptLineShape& shape = KeptLineShapes::shared().get(widget, text_, shown);
    shown_ = shape.layout;
    shownSize_ = shape.size;
    shownUnder_ = now.brightness;
  }
  if (shownSize_.width <= width) return shown_;
  if (!cut_ || cutFrom_ != shown_ || cutAt_ != width) {
    cut_ = shown_->copy();
    // Pango counts in units of 1/1024 pixel, so 120 pixels become 122880. A negative width would
    // mean no limit to Pango, hence the floor of 0.
    cut_->set_width(std::max(0, width) * PANGO_SCALE);
    cut_->set_ellipsize(Pango::ELLIPSIZE_END);
    cutFrom_ = shown_;
    cutAt_ = width;
  }
  return cut_;
}

// ---- RowPart

RowPart::RowPart() { set_has_window(false); }

RowPart::~RowPart() = default;

Gtk::SizeRequestMode RowPart::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

// Minimum and natural are the same, so a part is never asked to shrink below what measure() gives.
void RowPart::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int height = 0;
  measure(minimum, height);
  natural = minimum;
}

void RowPart::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0;
  measure(width, minimum);
  natural = minimum;
}

void RowPart::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void RowPart::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

// ---- RowLines

namespace {

constexpr int kRowLinesGap = 2;  // between the title and the subtitle

}  // namespace

RowLines::RowLines(theme::TextStyle title, theme::TextStyle subtitle)
    : title_("", std::move(title)), subtitle_("", std::move(subtitle)) {}

RowLines::~RowLines() = default;

// A redraw is enough: the requested width is always 0 and the height comes from the faces, not the
// text.
void RowLines::setTitle(const std::string& text) {
  if (title_.set(text)) queue_draw();
}

void RowLines::setSubtitle(const std::string& text) {
  if (subtitle_.set(text)) queue_draw();
}

void RowLines::setSubtitleStyle(const theme::TextStyle& style) {
  if (!subtitle_.restyle(style)) return;
  // Read before the cached height is reset, so it is normally the old style's height. If none was
  // cached, both readings are the new one and only a redraw is queued.
  const int before = subtitleHeight();
  subtitleHeight_ = -1;
  if (subtitleHeight() != before) {
    queue_resize();
  } else {
    queue_draw();
  }
}

// -1 stands for not measured yet. The cast is there because measuring needs a non-const widget for
// its Pango context.
int RowLines::titleHeight() const {
  if (titleHeight_ < 0) titleHeight_ = keptLineHeight(const_cast<RowLines&>(*this), title_.style());
  return titleHeight_;
}

int RowLines::subtitleHeight() const {
  if (subtitleHeight_ < 0) subtitleHeight_ = keptLineHeight(const_cast<RowLines&>(*this), subtitle_.style());
  return subtitleHeight_;
}

void RowLines::measure(int& width, int& height) const {
  width = 0;
  // With faces 20 and 16 pixels high this gives 20 + 2 + 16 = 38.
  height = titleHeight() + kRowLinesGap + subtitleHeight();
}

void RowLines::on_style_updated() {
  Gtk::Widget::on_style_updated();
  // The text scale or the fonts may have changed.
  title_.forget();
  subtitle_.forget();
  titleHeight_ = subtitleHeight_ = -1;
  queue_resize();
}

bool RowLines::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const int width = get_allocated_width();
  showLayout(cr, title_.layoutAt(*this, width), 0, 0);
  showLayout(cr, subtitle_.layoutAt(*this, width), 0, titleHeight() + kRowLinesGap);
  return false;
}

// ---- RowValueText

RowValueText::RowValueText(std::string text, theme::TextStyle style, int maxWidth)
    : line_(std::move(text), std::move(style)), maxWidth_(maxWidth) {}

RowValueText::~RowValueText() = default;

void RowValueText::set(const std::string& text, const theme::TextStyle& style) {
  // Stored first so that restyle() below runs in any case; joined in one condition, a changed text
  // could skip the new style.
  const bool changed = line_.set(text);
  if (!line_.restyle(style) && !changed) return;
  if (measureText()) {
    queue_resize();
  } else {
    queue_draw();
  }
}

// The width is capped at maxWidth_, and the height is at least the style's line height rounded to
// a whole pixel: a layout of 18 with a line height of 19.6 asks for 20.
bool RowValueText::measureText() {
  const KeptLine::Size size = line_.measure(*this);
  const int width = std::min(maxWidth_, size.width);
  const int height = std::max(size.height, static_cast<int>(line_.style().lineHeight() + 0.5));
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  return true;
}

void RowValueText::measure(int& width, int& height) const {
  const_cast<RowValueText&>(*this).measureText();
  width = width_;
  height = height_;
}

void RowValueText::on_style_updated() {
  Gtk::Widget::on_style_updated();
  line_.forget();
  width_ = height_ = -1;
  queue_resize();
}

bool RowValueText::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const Glib::RefPtr<Pango::Layout> layout = line_.layoutAt(*this, get_allocated_width());
  // Centred vertically, since the box can be taller than the layout: 21 against 18 starts at 1.5.
  showLayout(canvas->cobj(), layout, 0, (get_allocated_height() - layoutHeight(layout)) / 2.0);
  return false;
}

// ---- RowIcon

namespace {

void appendRowIconColor(std::string& key, const theme::Color& color) {
  for (double channel : {color.red, color.green, color.blue, color.alpha}) appendLookKey(key, channel);
}

}  // namespace

// Centred on both axes so that a larger cell does not stretch the box; on_draw paints at the
// look's size from the top left corner.
RowIcon::RowIcon(Look look) : look_(look), styledUnder_(theme::AppColors::palette()) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

RowIcon::~RowIcon() = default;

void RowIcon::setLook(Look look) {
  if (look == look_ && styledUnder_.brightness == theme::AppColors::palette().brightness) return;
  const bool resized = look.size != look_.size;
  look_ = look;
  styledUnder_ = theme::AppColors::palette();
  if (resized) {
    queue_resize();
  } else {
    queue_draw();
  }
}

void RowIcon::measure(int& width, int& height) const { width = height = look_.size; }

bool RowIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Without a spec nothing is painted, but measure() still reserves the box.
  if (look_.spec == nullptr) return false;
  static auto* looks = new PaintedLooks(2 << 20);  // never destroyed: widgets may outlive static destruction
  const theme::AppPalette& now = theme::AppColors::palette();
  auto shown = [&](theme::Color given) {
    return now.brightness == styledUnder_.brightness ? given : theme::sameRoleIn(styledUnder_, now, given);
  };
  const IconPainter painter{look_.spec, shown(look_.color), shown(look_.color), shown(look_.knockout),
                            look_.strokeWidth.value_or(look_.spec->strokeWidth)};
  // The key has to carry whatever alters the picture, or one icon would be painted as another. It
  // takes the colours after translation and the stroke width after the fallback, so looks that
  // come out the same share an entry.
  std::string key = "row-icon|";
  appendLookKey(key, static_cast<double>(reinterpret_cast<std::uintptr_t>(look_.spec)));
  appendLookKey(key, look_.size);
  appendLookKey(key, painter.strokeWidth);
  appendRowIconColor(key, painter.color);
  appendRowIconColor(key, painter.knockout);
  const double size = look_.size;
  // Round caps may reach past the box.
  looks->paint(canvas->cobj(), key, size, size, 2, [&](cairo_t* cr) {
    // The false makes the wrapper take its own reference, so its end does not release the one the
    // caller holds.
    painter.paint(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false)), size);
  });
  return false;
}

// ---- PageLine

PageLine::PageLine(std::string text, theme::TextStyle style) : line_(std::move(text), std::move(style)) {
  set_has_window(false);
  nameForAccessibility();
}

PageLine::~PageLine() = default;

// Unlike a RowLines title, another text changes the width and perhaps the number of wrapped lines,
// so a resize is needed.
void PageLine::set(const std::string& text) {
  if (!line_.set(text)) return;
  wrapped_.reset();
  wrappedFrom_.reset();
  nameForAccessibility();
  queue_resize();
}

// The text is painted rather than held in a label, so assistive tools learn it only from here; it
// is repeated at each change of text.
void PageLine::nameForAccessibility() {
  if (auto accessible = get_accessible()) {
    accessible->set_role(Atk::ROLE_LABEL);
    accessible->set_name(line_.text());
  }
}

Gtk::SizeRequestMode PageLine::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void PageLine::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;  // narrower, it wraps
  natural = line_.measure(const_cast<PageLine&>(*this)).width;
}

void PageLine::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = line_.measure(const_cast<PageLine&>(*this)).height;
}

void PageLine::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// GTK may try several widths in one layout pass; where the line fits, no copy is made.
void PageLine::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = layoutHeight(const_cast<PageLine&>(*this).layoutAt(width));
}

// The line is asked for at the largest int so that KeptLine never cuts it with an ellipsis. A 300
// pixel text is returned as it is at 300 or wider, and wrapped in a copy at 200. Comparing
// wrappedFrom_ catches a line replaced after a palette swap.
Glib::RefPtr<Pango::Layout> PageLine::layoutAt(int width) {
  Glib::RefPtr<Pango::Layout> line = line_.layoutAt(*this, std::numeric_limits<int>::max());
  if (layoutWidth(line) <= width) return line;
  if (!wrapped_ || wrappedFrom_ != line || wrappedAt_ != width) {
    wrapped_ = line->copy();
    wrapped_->set_width(std::max(0, width) * PANGO_SCALE);
    wrapped_->set_wrap(Pango::WRAP_WORD_CHAR);
    wrapped_->set_alignment(Pango::ALIGN_CENTER);
    wrappedFrom_ = line;
    wrappedAt_ = width;
  }
  return wrapped_;
}

void PageLine::on_style_updated() {
  Gtk::Widget::on_style_updated();
  // The text scale or the fonts may have changed.
  line_.forget();
  wrapped_.reset();
  wrappedFrom_.reset();
  queue_resize();
}

bool PageLine::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const int width = get_allocated_width();
  // Must come before the comparison with wrapped_, which this call may replace. An unwrapped line
  // is shifted by whole pixels: 100 wide in 201 starts at 50, not 50.5.
  const Glib::RefPtr<Pango::Layout> layout = layoutAt(width);
  // A wrapped copy centres its lines itself.
  const double x = layout == wrapped_ ? 0 : std::floor((width - layoutWidth(layout)) / 2.0);
  showLayout(canvas->cobj(), layout, x, 0);
  return false;
}

}  // namespace zelvo::ui
