/*
 * Splits an article's HTML into pieces, parses each as its own litehtml document and stacks them
 * as one body that can be measured, painted and tapped. The constructor only splits; pieces are
 * then read in order, and read_ counts those parsed, so height, drawing, hit tests and items cover
 * just that leading part. litehtml calls back into this object for fonts, text widths, picture
 * sizes and painting, with the cairo context passed through its opaque handle. Fonts, theme rules,
 * the clip stack and the list of wanted pictures are shared by the pieces. A layout call must come
 * before drawing or tapping, since it sets the width and each piece's top.
 */
#include "ui/widgets/article_body/article_document.h"

#include <gdkmm/general.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/learn/article_body.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/article_body/article_pieces.h"

namespace zelvo::ui {
namespace {

// litehtml sizes fonts in whole pixels; the body's own size is 14.5, so the size we report as the default is drawn
// at 14.5.
constexpr int kDefaultFontPixels = 15;

// Channels run from 0 to 255 and cairo wants 0 to 1, so 51 becomes 0.2; the divisor is a double
// because integer division would leave only 0 or 1.
void setWebColor(cairo_t* cr, const litehtml::web_color& color) {
  cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

// Leaves a closed path for the caller to fill or clip. Only the horizontal radii are used, each
// cut to half the shorter side so that opposite arcs can't overlap: a radius of 14 on a 40 by 10
// box becomes 5.
void roundedBox(cairo_t* cr, const litehtml::position& box, const litehtml::border_radiuses& radius) {
  const double x = box.x, y = box.y, w = box.width, h = box.height;
  const auto corner = [&](double cx, double cy, double r, double from) {
    if (r <= 0) {
      cairo_line_to(cr, cx, cy);
    } else {
      // The arc's centre lies inward from the corner: leftward for the two right corners (start
      // angles 1.5 pi and 0), upward for the two bottom ones (0 and half pi). The exact
      // comparisons hold because the calls below pass the same expressions.
      const double ox = from == 0 || from == M_PI * 1.5 ? -r : r;
      const double oy = from == 0 || from == M_PI * 0.5 ? -r : r;
      cairo_arc(cr, cx + ox, cy + oy, r, from, from + M_PI / 2);
    }
  };
  // Starts a fresh subpath, so the first corner isn't joined by a line to wherever the context's
  // current point was.
  cairo_new_sub_path(cr);
  corner(x + w, y, std::min<double>(radius.top_right_x, std::min(w, h) / 2), M_PI * 1.5);
  corner(x + w, y + h, std::min<double>(radius.bottom_right_x, std::min(w, h) / 2), 0);
  corner(x, y + h, std::min<double>(radius.bottom_left_x, std::min(w, h) / 2), M_PI * 0.5);
  corner(x, y, std::min<double>(radius.top_left_x, std::min(w, h) / 2), M_PI);
  cairo_close_path(cr);
}

}  // namespace

// A font with one layout for measuring and drawing its runs, its ascent, and the widths of the words seen so far.
struct ArticleDocument::Font {
  std::string key;
  // Counts the create_font calls that handed out this font and are not yet matched by delete_font;
  // it starts at 1 for the call that makes it.
  int uses = 1;
  litehtml::font_metrics metrics{};
  PangoFontDescription* description = nullptr;
  PangoLayout* layout = nullptr;
  unsigned decoration = 0;
  int ascent = 0;
  int baseline = 0;
  // Pixel widths by exact text, filled by text_width. They stay valid because the description
  // never changes after create_font, and they go when the font goes.
  std::unordered_map<std::string, int> widths;
  ~Font() {
    if (layout) g_object_unref(layout);
    pango_font_description_free(description);
  }
};

// The renderer's defaults, read once for every body.
litehtml::context& articleContext() {
  // Built on first use and never deleted, so the master stylesheet is parsed once and the context
  // outlives every document that refers to it.
  static litehtml::context* shared = [] {
    auto* context = new litehtml::context();
    // The std::string gives a terminated copy that lives until the load call returns.
    context->load_master_stylesheet(std::string(articleMasterCss()).c_str());
    return context;
  }();
  return *shared;
}

// Parses no HTML yet, so it asks for no pictures and needs no width; that work waits for
// readPiece.
ArticleDocument::ArticleDocument(const std::string& html, const theme::AppPalette& palette, Pictures pictures,
                                 std::size_t pieceBytes)
    : pictures_(std::move(pictures)) {
  pango_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // The plain body colour comes first, so a rule of equal weight in the theme's own CSS overrides
  // it.
  const std::string css = "body { color: " + cssHex(palette.textSecondary) + "; }\n" + articleThemeCss(palette);
  themeCss_.parse_stylesheet(css.c_str(), "", nullptr, nullptr);
  // Selectors must be in order of specificity before they are applied, since litehtml lets later
  // ones win.
  themeCss_.sort_selectors();
  ArticlePieces split = splitArticle(absoluteImages(html), pieceBytes);
  styles_ = std::move(split.styles);
  for (std::string& piece : split.pieces) pieces_.push_back({.html = std::move(piece)});
}

// Parses the next unread piece; callers make sure one is left. litehtml calls create_font and the
// other container methods while it parses, so this object must be ready for them by now.
void ArticleDocument::readPiece() {
  Piece& piece = pieces_[read_++];
  // read_ has already moved on, so 1 means the first piece. That one is parsed as it stands; later
  // ones get the article's styles put in front, because each piece is a separate document and sees
  // no rules from its neighbours.
  const std::string text = read_ == 1 ? std::move(piece.html) : styles_ + piece.html;
  // The source isn't needed once parsed, so its memory is released here.
  piece.html = {};
  piece.document = litehtml::document::createFromUTF8(text.c_str(), this, &articleContext(), &themeCss_);
  // Only the pictures this theme shows are asked for: litehtml asks for every image, hidden ones too.
  if (piece.document && piece.document->root()) askForPictures(piece.document->root());
}

void ArticleDocument::askForPictures(const litehtml::element::ptr& element) {
  // A hidden element hides its whole subtree from the search. The root has no parent and is
  // searched in any case.
  if (!element->is_visible() && element->parent()) return;
  const char* tag = element->get_tagName();
  if (tag && litehtml::t_strcasecmp(tag, "img") == 0) {
    const char* src = element->get_attr("src");
    if (!src || !*src) return;
    const std::string address(src);
    if (std::find(wanted_.begin(), wanted_.end(), address) != wanted_.end()) return;
    // Recorded before the callback runs, so an address used several times, in this piece or a
    // later one, is asked for once.
    wanted_.push_back(address);
    if (pictures_.wanted) pictures_.wanted(address);
    return;
  }
  for (std::size_t i = 0; i < element->get_children_count(); ++i) askForPictures(element->get_child(static_cast<int>(i)));
}

// The order matters: destroying the litehtml documents calls delete_font on this object, which
// needs the fonts still alive, and the fonts' layouts were made from the Pango context. Left to
// the members' own order, fonts_ would go before pieces_.
ArticleDocument::~ArticleDocument() {
  pieces_.clear();
  fonts_.clear();
  g_object_unref(pango_);
}

namespace {

// The body's own blocks: the children of its body element.
litehtml::element::ptr bodyOfPiece(const litehtml::document::ptr& document) {
  // Null when the document, its root or a body element is absent; outerEdgeOfPiece then answers
  // zeros.
  const auto root = document ? document->root() : nullptr;
  if (!root) return nullptr;
  for (std::size_t i = 0; i < root->get_children_count(); ++i) {
    auto child = root->get_child(static_cast<int>(i));
    if (child->get_tagName() && litehtml::t_strcasecmp(child->get_tagName(), "body") == 0) return child;
  }
  return nullptr;
}

// Where a piece's first (or last) drawn block begins (or ends) without its margin, and that margin.
struct PieceEdge {
  int border = 0;
  int margin = 0;
};
// Walks from the front for the first edge and from the back for the last, skipping hidden blocks.
// With no visible block, both numbers are 0.
PieceEdge outerEdgeOfPiece(const litehtml::document::ptr& document, bool first) {
  const auto body = bodyOfPiece(document);
  if (!body) return {};
  const int count = static_cast<int>(body->get_children_count());
  for (int i = 0; i < count; ++i) {
    const auto child = body->get_child(first ? i : count - 1 - i);
    if (!child->is_visible() || child->get_display() == litehtml::display_none) continue;
    const litehtml::position box = child->get_placement();
    // The placement is the content box, and content_margins adds up margin, border and padding.
    // Taking all of it off and adding the margin back leaves the border's outer edge: content at
    // 30 with margin 14 and padding 2 gives 30 - 16 + 14 = 28.
    if (first) return {box.y - child->content_margins_top() + child->margin_top(), child->margin_top()};
    return {box.y + box.height + child->content_margins_bottom() - child->margin_bottom(), child->margin_bottom()};
  }
  return {};
}

}  // namespace

// Brings the pieces read so far to the current width and works out their tops again from the first
// down, as a changed height moves all that follows.
void ArticleDocument::layOutRead() {
  int top = 0;
  for (std::size_t i = 0; i < read_; ++i) {
    Piece& piece = pieces_[i];
    // Rendering is the costly step, so a piece already laid out at this width is left alone.
    // Adding one piece therefore renders just that piece.
    if (piece.width != width_ && piece.document) {
      piece.document->render(width_);
      piece.width = width_;
      piece.height = std::max(0, piece.document->height());
    }
    if (i > 0) {
      // Stacked as the blocks stand in one body: the margins between two blocks collapse into the larger.
      const Piece& before = pieces_[i - 1];
      const PieceEdge end = outerEdgeOfPiece(before.document, false);
      const PieceEdge start = outerEdgeOfPiece(piece.document, true);
      // Example: the piece before has top 100 and its last border ends at 380 with margin 14; this
      // one's first border starts at 20 with margin 20. The top is 100 + 380 + 20 - 20 = 480,
      // which puts the new border at 500, the larger margin below 480.
      top = before.top + end.border + std::max(end.margin, start.margin) - start.border;
    }
    piece.top = top;
    top += piece.height;
  }
}

int ArticleDocument::layout(int width) {
  while (!complete()) readPiece();
  // A width of at least 1 keeps 0 free to mean that no layout has been asked for yet, which
  // readMore tests.
  width_ = std::max(1, width);
  layOutRead();
  return height();
}

// Reads at least one piece if there are any, then goes on one by one until the height reaches the
// bottom. Called again with a new width, it also renders the pieces already read, and reads more
// only if they now fall short.
int ArticleDocument::layoutFirst(int width, int bottom) {
  width_ = std::max(1, width);
  if (read_ == 0 && !pieces_.empty()) readPiece();
  layOutRead();
  while (!complete() && height() < bottom) {
    readPiece();
    layOutRead();
  }
  return height();
}

// Meant to be called repeatedly until it answers false. The clock is checked after each piece, so
// even a zero budget makes progress, and one long piece can overrun it.
bool ArticleDocument::readMore(std::chrono::microseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  do {
    if (complete()) break;
    readPiece();
  } while (std::chrono::steady_clock::now() < until);
  // Layout runs once after the reading and isn't counted in the budget. Before a width is known
  // the pieces are only parsed; the next layout call places them.
  if (width_ > 0) layOutRead();
  return !complete();
}

// Taken from the last piece read, not by adding up heights, because collapsed margins make
// neighbours overlap: with tops 0 and 112 and heights 120 and 90 the body is 202 tall, not 210.
int ArticleDocument::height() const { return read_ == 0 ? 0 : pieces_[read_ - 1].top + pieces_[read_ - 1].height; }

void ArticleDocument::draw(cairo_t* cr, int x, int y, int clipWidth, int clipHeight) {
  const litehtml::position clip(0, 0, clipWidth, clipHeight);
  cairo_save(cr);
  for (std::size_t i = 0; i < read_; ++i) {
    const Piece& piece = pieces_[i];
    const int top = y + piece.top;
    // A piece reaches down to where the next one starts, and the last to the end of the body. With
    // y at -500, a piece from 300 to 450 spans -200 to -50 and is skipped.
    const int bottom = i + 1 < read_ ? y + pieces_[i + 1].top : y + height();
    if (!piece.document || bottom < 0 || top > clipHeight) continue;
    // The context travels through litehtml as an integer and comes back as hdc in the drawing
    // callbacks, which cast it back.
    piece.document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), x, top, &clip);
  }
  cairo_restore(cr);
}

void ArticleDocument::drawArea(cairo_t* cr, int left, int top, int right, int bottom) {
  cairo_save(cr);
  // draw clips from (0, 0), so the origin moves to the rectangle's corner and the body moves back
  // by the same amount. For a top of 600, body row 700 is row 100 inside draw and still lands on
  // canvas row 700.
  cairo_translate(cr, left, top);
  draw(cr, -left, -top, right - left, bottom - top);
  cairo_restore(cr);
}

// Searches from the end for the last piece that starts at or above y, so a point below the body
// belongs to the last piece that has a document. Null when none starts that high.
ArticleDocument::Piece* ArticleDocument::pieceAt(int y) {
  for (std::size_t i = read_; i-- > 0;) {
    if (pieces_[i].document && y >= pieces_[i].top) return &pieces_[i];
  }
  return nullptr;
}

std::optional<std::string> ArticleDocument::tap(int x, int y) {
  Piece* piece = pieceAt(y);
  if (!piece) return std::nullopt;
  // Each litehtml document counts from its own top, so the body's y is shifted before it is passed
  // on.
  y -= piece->top;
  tapped_.reset();
  litehtml::position::vector boxes;
  piece->document->on_lbutton_down(x, y, x, y, boxes);
  // The release is what makes litehtml call on_anchor_click, which fills tapped_ before this call
  // returns.
  piece->document->on_lbutton_up(x, y, x, y, boxes);
  // Drops the hover and pressed state that the press set; a tap leaves no pointer resting there.
  piece->document->on_mouse_leave(boxes);
  return std::exchange(tapped_, std::nullopt);
}

std::optional<std::string> ArticleDocument::linkAt(int x, int y) {
  Piece* piece = pieceAt(y);
  if (!piece || !piece->document->root()) return std::nullopt;
  y -= piece->top;
  // The hit is usually text or an inline element inside the link, so the search climbs to the
  // nearest anchor. An anchor without an address ends the search with no link. Unlike tap, this
  // changes no state.
  for (auto element = piece->document->root()->get_element_by_point(x, y, x, y); element; element = element->parent()) {
    if (litehtml::t_strcasecmp(element->get_tagName(), "a") == 0) {
      if (const char* href = element->get_attr("href")) return std::string(href);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Runs inside tap; the address is copied so that tap can hand it back after litehtml has returned.
void ArticleDocument::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  if (url) tapped_ = std::string(url);
}

std::vector<ArticleDocument::Item> ArticleDocument::items() const {
  std::vector<Item> found;
  for (std::size_t i = 0; i < read_; ++i) {
    if (pieces_[i].document && pieces_[i].document->root()) collect(pieces_[i].document->root(), found);
  }
  return found;
}

// Trims the ends and drops runs that are only whitespace, so line breaks between tags in the
// source don't become empty items.
void ArticleDocument::keepText(const std::string& text, int headingLevel, std::vector<Item>& into) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return;
  const std::size_t last = text.find_last_not_of(" \t\n\r");
  into.push_back({headingLevel > 0 ? Item::Kind::heading : Item::Kind::text, text.substr(first, last - first + 1), "",
                  headingLevel});
}

void ArticleDocument::collect(const litehtml::element::ptr& element, std::vector<Item>& into) const {
  if (!element->is_visible() && element->parent()) return;
  const std::string tag = element->get_tagName() ? element->get_tagName() : "";
  if (tag == "img") {
    const char* src = element->get_attr("src");
    // A picture is listed only while it is ready; one still loading or failed is left out together
    // with its alt text.
    if (src && pictureSize(src)) into.push_back({Item::Kind::picture, element->get_attr("alt", ""), ""});
    return;
  }
  if (tag == "a" && element->get_attr("href")) {
    std::string text;
    // Takes the text of the whole link, nested elements included, and stops there so that none of
    // it is listed twice.
    element->get_text(text);
    into.push_back({Item::Kind::link, text, element->get_attr("href")});
    return;
  }
  const bool block = element->get_display() == litehtml::display_block ||
                     element->get_display() == litehtml::display_list_item ||
                     element->get_display() == litehtml::display_table_cell;
  if (block) {
    // A block's own text, its links and pictures apart.
    const int level = tag.size() == 2 && (tag[0] == 'h' || tag[0] == 'H') && tag[1] >= '1' && tag[1] <= '6' ? tag[1] - '0' : 0;
    // Neighbouring inline children gather here into one run. A link, picture or nested block ends
    // the run, is collected itself, and a new run starts after it: a paragraph with See, a link on
    // docs, then now gives text, link, text, in reading order.
    std::string text;
    for (std::size_t i = 0; i < element->get_children_count(); ++i) {
      const auto child = element->get_child(static_cast<int>(i));
      const std::string childTag = child->get_tagName() ? child->get_tagName() : "";
      const bool own = child->get_display() == litehtml::display_inline_text ||
                       (child->get_display() == litehtml::display_inline && childTag != "a" && childTag != "img");
      if (own && child->is_visible()) {
        child->get_text(text);
        continue;
      }
      keepText(text, level, into);
      text.clear();
      collect(child, into);
    }
    keepText(text, level, into);
    return;
  }
  // Anything else, such as a table or its rows, adds no item of its own and passes the search to
  // its children.
  for (std::size_t i = 0; i < element->get_children_count(); ++i) collect(element->get_child(static_cast<int>(i)), into);
}

// ---- Fonts and text ----------------------------------------------------------------------------------------------

litehtml::uint_ptr ArticleDocument::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                litehtml::font_style italic, unsigned int decoration,
                                                litehtml::font_metrics* fm) {
  const std::string face = faceName ? faceName : "";
  // Every piece of the body asks for the same few fonts: each is made once, with its measured words.
  const std::string key = face + '/' + std::to_string(size) + '/' + std::to_string(weight) + '/' +
                          std::to_string(static_cast<int>(italic)) + '/' + std::to_string(decoration);
  if (const auto known = fonts_.find(key); known != fonts_.end()) {
    Font& font = *known->second;
    // Each return of this handle counts as a use and needs its own delete_font.
    ++font.uses;
    if (fm) *fm = font.metrics;
    return reinterpret_cast<litehtml::uint_ptr>(&font);
  }
  auto font = std::make_unique<Font>();
  font->key = key;
  const bool mono = face.find("mono") != std::string::npos || face.find("courier") != std::string::npos;
  // Only the family is taken from the style. Weight, slant and size come from litehtml's request,
  // and the requested face only decides between monospaced and body.
  const theme::TextStyle style = mono ? theme::AppText::monoFace(13, 18) : theme::AppText::bodyFace(400, 14.5, 22);
  font->description = pango_font_description_new();
  pango_font_description_set_family(font->description, style.family.c_str());
  pango_font_description_set_weight(font->description, static_cast<PangoWeight>(std::clamp(weight, 100, 900)));
  pango_font_description_set_style(font->description,
                                   italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // Only the default size is swapped: 15 is drawn at 14.5, while 20 stays 20. The absolute size is
  // in Pango units of 1/1024 pixel, so 14.5 is set as 14848.
  const double pixels = size == kDefaultFontPixels ? kBaseSize : size;
  pango_font_description_set_absolute_size(font->description, pixels * PANGO_SCALE);
  font->decoration = decoration;
  font->layout = pango_layout_new(pango_);
  pango_layout_set_font_description(font->layout, font->description);
  pango_layout_set_text(font->layout, "x", -1);
  // Where a line's baseline falls inside this layout. It can differ from the rounded-up ascent
  // below, and draw_text makes up the difference.
  font->baseline = pango_layout_get_baseline(font->layout) / PANGO_SCALE;
  PangoFontMetrics* metrics = pango_context_get_metrics(pango_, font->description, nullptr);
  font->ascent = static_cast<int>(std::ceil(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  const int descent = static_cast<int>(std::ceil(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  pango_font_metrics_unref(metrics);
  font->metrics.ascent = font->ascent;
  font->metrics.descent = descent;
  font->metrics.height = font->ascent + descent;
  // Estimated as 0.52 of the size, so 14.5 gives 7.54, rounded to 8.
  font->metrics.x_height = static_cast<int>(std::lround(pixels * 0.52));
  // Decorated text needs its spaces drawn too, or an underline would break between words.
  font->metrics.draw_spaces = decoration != 0;
  if (fm) *fm = font->metrics;
  // The reference is taken before the move empties the pointer. The font itself stays at its
  // address on the heap, so the handle remains valid as the map grows.
  Font& made = *font;
  fonts_.emplace(key, std::move(font));
  return reinterpret_cast<litehtml::uint_ptr>(&made);
}

void ArticleDocument::delete_font(litehtml::uint_ptr hFont) {
  auto* font = reinterpret_cast<Font*>(hFont);
  // The last release erases the font along with its cached widths, so the handle must not be used
  // afterwards.
  if (--font->uses == 0) fonts_.erase(font->key);
}

int ArticleDocument::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  auto* font = reinterpret_cast<Font*>(hFont);
  // litehtml measures text word by word and words repeat, so each is shaped once per font. The new
  // entry starts at 0 and is filled in place below.
  const auto [known, fresh] = font->widths.try_emplace(text, 0);
  if (fresh) {
    pango_layout_set_text(font->layout, text, -1);
    int height = 0;
    pango_layout_get_pixel_size(font->layout, &known->second, &height);
  }
  return known->second;
}

void ArticleDocument::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                litehtml::web_color color, const litehtml::position& pos) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  auto* font = reinterpret_cast<Font*>(hFont);
  cairo_save(cr);
  applyClips(cr);
  PangoLayout* layout = font->layout;
  // The layout is shared with text_width and holds whatever was measured last, so the text is set
  // on every draw.
  pango_layout_set_text(layout, text, -1);
  setWebColor(cr, color);
  // litehtml places text by its font's ascent from the top of the box.
  const int ascent = font->ascent;
  // Puts the text's baseline at the box top plus the ascent: with the box at 100, ascent 15 and
  // baseline 14, the layout starts at 101 and its baseline is at 115.
  cairo_move_to(cr, pos.x, pos.y + ascent - font->baseline);
  pango_cairo_show_layout(cr, layout);
  if (font->decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) {
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // With whole-number positions, the .5 centres the one-pixel underline on a pixel row: top 100
    // and ascent 15 give 117.5, which fills row 117 sharply.
    const double y = font->decoration & litehtml::font_decoration_underline ? pos.y + ascent + 2.5
                                                                             : pos.y + ascent * 0.65 + 0.5;
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, pos.x, y);
    cairo_line_to(cr, pos.x + width, y);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// CSS counts 96 pixels and 72 points to the inch: 12 points are 16 pixels, and 11 give 14.67,
// rounded to 15.
int ArticleDocument::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
int ArticleDocument::get_default_font_size() const { return kDefaultFontPixels; }
const litehtml::tchar_t* ArticleDocument::get_default_font_name() const { return "sans-serif"; }

void ArticleDocument::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_uppercase) {
    // Only ASCII letters change. The bytes of multi-byte UTF-8 characters pass through untouched,
    // so the text stays valid.
    for (char& c : text) c = g_ascii_toupper(c);
  } else if (tt == litehtml::text_transform_lowercase) {
    for (char& c : text) c = g_ascii_tolower(c);
  }
}

void ArticleDocument::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  cairo_save(cr);
  applyClips(cr);
  setWebColor(cr, marker.color);
  // At least 4 pixels, so the marker stays visible with small text.
  const double size = std::max(4, std::min(marker.pos.width, marker.pos.height));
  const double cx = marker.pos.x + marker.pos.width / 2.0;
  const double cy = marker.pos.y + marker.pos.height / 2.0;
  switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
      cairo_set_line_width(cr, 1);
      // The radius is half a pixel short because the one-pixel stroke spreads to both sides: size
      // 6 gives radius 2.5 and an outer edge of 3.
      cairo_arc(cr, cx, cy, size / 2 - 0.5, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, cx - size / 2, cy - size / 2, size, size);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_none: break;
    default:
      // Numbered markers are drawn as text by litehtml itself.
      if (marker.marker_type == litehtml::list_style_type_disc) {
        cairo_arc(cr, cx, cy, size / 2, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      break;
  }
  cairo_restore(cr);
}

// ---- Pictures, backgrounds and borders ---------------------------------------------------------------------------

std::optional<litehtml::size> ArticleDocument::pictureSize(const std::string& src) const {
  if (!pictures_.ready) return std::nullopt;
  const Glib::RefPtr<Gdk::Pixbuf> picture = pictures_.ready(src);
  if (!picture) return std::nullopt;
  const double scale = std::max(1, pictures_.scale);
  // Pictures are decoded in device pixels; dividing by the scale gives layout pixels.
  const double naturalWidth = picture->get_width() / scale;
  const double naturalHeight = picture->get_height() / scale;
  // The 1.0 keeps small pictures from being enlarged. At scale 2 in a 700 wide body, 1600 by 1200
  // counts as 800 by 600; the limits give 0.8 for width and 0.767 for height, and the smaller
  // wins, making it 460 tall.
  const double fit = std::min({1.0, std::min<double>(kPictureMaxWidth, width_) / naturalWidth,
                               kPictureMaxHeight / naturalHeight});
  litehtml::size size;
  // Claims the body's full width, so nothing sits beside the picture, and draw_background centres
  // it. The height includes both gaps: 460 + 24 = 484 in the example above.
  size.width = std::max(1, width_);
  size.height = static_cast<int>(std::lround(naturalHeight * fit)) + 2 * kPictureGap;
  return size;
}

// Pictures are asked for once the styles say which ones show (askForPictures).
void ArticleDocument::load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) {}

// Asked while a piece is rendered. A picture not ready by then takes no space, and layOutRead
// doesn't render the piece again at the same width.
void ArticleDocument::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) {
  const auto size = src ? pictureSize(src) : std::nullopt;
  sz.width = size ? size->width : 0;
  sz.height = size ? size->height : 0;
}

void ArticleDocument::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  cairo_save(cr);
  applyClips(cr);
  // litehtml paints image elements through this call as well, with the address in bg.image.
  if (!bg.image.empty()) {
    const Glib::RefPtr<Gdk::Pixbuf> picture = pictures_.ready ? pictures_.ready(bg.image) : Glib::RefPtr<Gdk::Pixbuf>();
    const litehtml::position& box = bg.clip_box;
    // The box must be taller than its two gaps, or the height below would be zero or negative.
    if (picture && box.width > 0 && box.height > 2 * kPictureGap) {
      const double height = box.height - 2 * kPictureGap;
      // Undoes pictureSize: a box 484 tall leaves 460, so a picture 1200 pixels high is scaled by
      // 0.383 and its width follows from the same factor, keeping its proportions.
      const double scale = height / picture->get_height();
      const double width = picture->get_width() * scale;
      const double x = box.x + (box.width - width) / 2;
      const double y = box.y + kPictureGap;
      roundedRectangle(cr, x, y, width, height, kPictureRadius);
      cairo_clip(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, scale, scale);
      gdk_cairo_set_source_pixbuf(cr, picture->gobj(), 0, 0);
      // The filter belongs to the source pattern, so it can be set only once the pixbuf has become
      // the source.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
    }
  } else if (bg.color.alpha > 0) {
    // The rounded border box becomes the clip and the plain rectangle is filled through it, so the
    // colour stays inside both.
    roundedBox(cr, bg.border_box, bg.border_radius);
    cairo_clip(cr);
    cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
    setWebColor(cr, bg.color);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void ArticleDocument::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                   const litehtml::position& box, bool) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  cairo_save(cr);
  applyClips(cr);
  // A stroke spreads half its width to each side of its line, so the callers below move the line
  // inward by that half: a left border 3 wide on a box at 10 runs along 11.5 and covers 10 to 13.
  const auto side = [&](const litehtml::border& border, double x1, double y1, double x2, double y2) {
    if (border.width <= 0 || border.style == litehtml::border_style_none ||
        border.style == litehtml::border_style_hidden) {
      return;
    }
    setWebColor(cr, border.color);
    cairo_set_line_width(cr, border.width);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
  };
  const double x = box.x, y = box.y, r = box.right(), b = box.bottom();
  side(borders.top, x, y + borders.top.width / 2.0, r, y + borders.top.width / 2.0);
  side(borders.bottom, x, b - borders.bottom.width / 2.0, r, b - borders.bottom.width / 2.0);
  side(borders.left, x + borders.left.width / 2.0, y, x + borders.left.width / 2.0, b);
  side(borders.right, r - borders.right.width / 2.0, y, r - borders.right.width / 2.0, b);
  cairo_restore(cr);
}

// No cairo context is given here, so the clip is only stored; each drawing callback applies the
// whole stack itself.
void ArticleDocument::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) {
  clips_.push_back({pos, radius});
}

void ArticleDocument::del_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

// cairo_clip intersects with the clip already set, so nested clips narrow one another. A clip
// can't be widened again except by restoring, so callers must call this between cairo_save and
// cairo_restore.
void ArticleDocument::applyClips(cairo_t* cr) const {
  for (const Clip& clip : clips_) {
    roundedBox(cr, clip.box, clip.radius);
    cairo_clip(cr);
  }
}

// ---- What the body may not do -----------------------------------------------------------------------------------

// No stylesheet, import or font is ever fetched.
void ArticleDocument::import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) { text.clear(); }

// Null tells litehtml to build its own element for the tag.
std::shared_ptr<litehtml::element> ArticleDocument::create_element(const litehtml::tchar_t*,
                                                                   const litehtml::string_map&,
                                                                   const std::shared_ptr<litehtml::document>&) {
  return nullptr;
}

void ArticleDocument::get_client_rect(litehtml::position& client) const {
  // The height is a fixed figure that doesn't follow the window, the same one get_media_features
  // reports; only the width is real.
  client = litehtml::position(0, 0, width_, 10000);
}

void ArticleDocument::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = width_;
  media.height = media.device_height = 10000;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  // Follows the pictures' scale, so a scale of 2 reports 192 dots per inch to resolution queries.
  media.resolution = 96 * std::max(1, pictures_.scale);
}

void ArticleDocument::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  // The same answer for every article, whatever language it is written in.
  language = "en";
  culture = "";
}

}  // namespace zelvo::ui
