/*
 * Paints the cells of the phone list with cairo: grid tiles, table rows, the table's header, the
 * add cells and the loading placeholders. The geometry helpers (tilePartsOf, rowPartsOf,
 * ListColumns::across and the two name-line layouts) work out positions once, and the painters and
 * tooltip functions both read them, so a tip's spot stays over what was drawn. Each painter works
 * in its cell's own coordinates with the origin at the top left, so the caller translates first.
 * Looks that repeat between cells go through an optional PaintedLooks, and the signature functions
 * turn a cell's state into a string to compare before painting it again.
 */
#include "ui/screens/devices/device_cells_paint.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

#include "core/models/device_words.h"
#include "core/models/phone_condition.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/phone_signs.h"
#include "core/theme/press_look.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/look_key.h"
#include "ui/theme/painted_looks.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/device_artwork/artwork_looks.h"
#include "ui/widgets/device_artwork/drawn_phone.h"
#include "ui/widgets/device_meta.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using devices::TileMetrics;
using models::CloudPhone;
using theme::AppColors;
using theme::Color;

// These sizes serve both painting and tooltip or part geometry, so changing one moves the drawing
// and its spot together. The start button is 28 across in tiles and rows alike, while the tick is
// smaller in a row.
constexpr double kTick = 24;
constexpr double kRowTick = 20;
constexpr double kCellStart = 28;
constexpr double kStatusDot = 9;
// The sign discs sit on the picture, so their colours are the dark palette's whatever the theme.
constexpr Color kDiscGround = Color::fromArgb(0xFF212A16);
constexpr Color kTransferDark = Color::fromArgb(0xFFE2914A);
constexpr Color kRenewDark = Color::fromArgb(0xFFC6C9B5);

// Adds a circle to the current path without painting it. The new sub-path stops cairo from joining
// the previous point to the circle with a line, which lets dotsGlyph collect three circles and
// fill them at once.
void circle(cairo_t* cr, double cx, double cy, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
}

void softShadow(cairo_t* cr, double cx, double cy, double radius, double alpha, double blur) {
  // A few widening rings stand for a blurred shadow; cheap enough for every visible cell.
  for (int i = 3; i >= 1; --i) {
    // For blur 6 the discs are 3, 2 and 1 wider than the radius, all moved 1 down, so the shadow
    // reaches 4 below the shape. They overlap in the middle, so with alpha 0.4 three layers of 0.1
    // add up to about 0.27 there and thin out towards the edge.
    circle(cr, cx, cy + 1, radius + blur * i / 6);
    setSourceColor(cr, Color::fromArgb(0xFF000000).withAlpha(alpha / 4));
    cairo_fill(cr);
  }
}

// The power symbol, the plus, the three dots, the renew and transfer marks: drawn, as the kit has no such icons.
void powerGlyph(cairo_t* cr, double cx, double cy, double size, Color color, double stroke) {
  const double r = size * 0.42;
  cairo_set_line_width(cr, stroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setSourceColor(cr, color);
  cairo_new_path(cr);
  // Angles run clockwise from the right, so -π/2 is the top. Leaving 0.75 radians out on either
  // side of it opens a gap of 1.5 radians, and the stem drawn next passes through that gap.
  cairo_arc(cr, cx, cy + size * 0.05, r, -M_PI / 2 + 0.75, 3 * M_PI / 2 - 0.75);
  cairo_stroke(cr);
  cairo_move_to(cr, cx, cy - size * 0.5);
  cairo_line_to(cr, cx, cy - size * 0.02);
  cairo_stroke(cr);
}

void plusGlyph(cairo_t* cr, double cx, double cy, double size, Color color, double stroke) {
  cairo_set_line_width(cr, stroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setSourceColor(cr, color);
  cairo_move_to(cr, cx - size / 2, cy);
  cairo_line_to(cr, cx + size / 2, cy);
  cairo_move_to(cr, cx, cy - size / 2);
  cairo_line_to(cr, cx, cy + size / 2);
  cairo_stroke(cr);
}

void dotsGlyph(cairo_t* cr, double cx, double cy, double size, Color color) {
  setSourceColor(cr, color);
  // At size 18 the dots stand 5.4 apart with a radius of 1.62.
  for (int i = -1; i <= 1; ++i) circle(cr, cx + i * size * 0.3, cy, size * 0.09);
  cairo_fill(cr);
}

void renewGlyph(cairo_t* cr, double cx, double cy, double size, Color color) {
  const double r = size * 0.4;
  // The lower bound keeps small marks visible: at size 14 a twelfth would be 1.17, so the stroke
  // is 1.2.
  cairo_set_line_width(cr, std::max(1.2, size / 12));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setSourceColor(cr, color);
  cairo_new_path(cr);
  // The arc covers 1.8π and leaves a gap of 36 degrees near the top right. The three points that
  // follow draw an arrowhead whose tip is the arc's starting point, so the angle -0.35π has to
  // change in all of these lines together.
  cairo_arc(cr, cx, cy, r, -M_PI * 0.35, M_PI * 1.45);
  cairo_stroke(cr);
  cairo_move_to(cr, cx + r * std::cos(-M_PI * 0.35) - size * 0.12, cy + r * std::sin(-M_PI * 0.35) - size * 0.02);
  cairo_line_to(cr, cx + r * std::cos(-M_PI * 0.35), cy + r * std::sin(-M_PI * 0.35));
  cairo_line_to(cr, cx + r * std::cos(-M_PI * 0.35) + size * 0.02, cy + r * std::sin(-M_PI * 0.35) - size * 0.14);
  cairo_stroke(cr);
  // The dollar sign inside.
  cairo_set_line_width(cr, std::max(1.0, size / 16));
  cairo_move_to(cr, cx, cy - r * 0.7);
  cairo_line_to(cr, cx, cy + r * 0.7);
  cairo_move_to(cr, cx + r * 0.35, cy - r * 0.3);
  cairo_curve_to(cr, cx + r * 0.2, cy - r * 0.55, cx - r * 0.4, cy - r * 0.5, cx - r * 0.35, cy - r * 0.15);
  cairo_curve_to(cr, cx - r * 0.3, cy + r * 0.1, cx + r * 0.35, cy + r * 0.05, cx + r * 0.35, cy + r * 0.3);
  cairo_curve_to(cr, cx + r * 0.35, cy + r * 0.6, cx - r * 0.25, cy + r * 0.55, cx - r * 0.38, cy + r * 0.3);
  cairo_stroke(cr);
}

// Draws a sign in the square whose top-left corner is (x, y). The icons take that corner directly,
// while renewGlyph takes a centre and therefore gets half the size added.
void signGlyph(cairo_t* cr, const CloudPhone& phone, devices::SignKind kind, double x, double y, double size,
               Color color) {
  switch (kind) {
    case devices::SignKind::sharing:
      // Passing false makes the wrapper take a reference of its own, so when the temporary goes
      // away it drops that one and the caller's context stays alive.
      paintIconAt(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false)), theme::shareSignIcon(phone), color,
                  x, y, size);
      break;
    case devices::SignKind::transfer:
      paintIconAt(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false)), icons::send, color, x, y, size);
      break;
    case devices::SignKind::renew:
      renewGlyph(cr, x + size / 2, y + size / 2, size, color);
      break;
  }
}

// The colour of a sign on its dark disc over the picture. It reads the dark palette and fixed
// colours, so it does not follow the current theme; signColorInPalette is the counterpart for
// signs drawn straight on the cell's background.
Color signColorOnPicture(const CloudPhone& phone, devices::SignKind kind) {
  switch (kind) {
    case devices::SignKind::sharing:
      return theme::shareSignColor(phone, theme::AppPalette::dark());
    case devices::SignKind::transfer:
      return kTransferDark;
    case devices::SignKind::renew:
      break;
  }
  return kRenewDark;
}

Color signColorInPalette(const CloudPhone& phone, devices::SignKind kind) {
  switch (kind) {
    case devices::SignKind::sharing:
      return theme::shareSignColor(phone, AppColors::palette());
    case devices::SignKind::transfer:
      return AppColors::palette().warning;
    case devices::SignKind::renew:
      break;
  }
  return AppColors::textSecondary();
}

void paintTickFace(cairo_t* cr, double x, double y, double size, bool chosen) {
  const double c = size / 2;
  // The radius gives up 0.8, half of the 1.6 stroke, so the outline's outer edge ends exactly at
  // the size box.
  circle(cr, x + c, y + c, c - 0.8);
  setSourceColor(cr, chosen ? AppColors::accent() : kDiscGround.withAlpha(0.55));
  // Keeping the path lets the stroke below follow the same circle.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.6);
  setSourceColor(cr, chosen ? AppColors::accent() : Color::fromArgb(0xFFFFFFFF).withAlpha(0.85));
  cairo_stroke(cr);
  if (!chosen) return;
  const double m = size * 0.62;
  cairo_set_line_width(cr, 2.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setSourceColor(cr, AppColors::onAccent());
  // The check mark goes from the left to its low point and up to the right, measured from the
  // centre in parts of m, so it scales with the tick.
  cairo_move_to(cr, x + c - m * 0.38, y + c);
  cairo_line_to(cr, x + c - m * 0.1, y + c + m * 0.28);
  cairo_line_to(cr, x + c + m * 0.4, y + c - m * 0.28);
  cairo_stroke(cr);
}

// `fill` runs from 0 (not chosen) to 1 (chosen); between the two the chosen face fades in over the other.
void paintTick(cairo_t* cr, double x, double y, double size, double fill) {
  softShadow(cr, x + size / 2, y + size / 2, size / 2, 0.4, 6);
  // The empty face stays at full strength during a change and the chosen one covers it by degrees;
  // at fill 0.3 the chosen face is laid over it at 30 percent.
  if (fill < 1) paintTickFace(cr, x, y, size, false);
  if (fill <= 0) return;
  if (fill >= 1) {
    paintTickFace(cr, x, y, size, true);
    return;
  }
  // The chosen face is several overlapping shapes. Collecting them in a group applies the alpha
  // once to the finished face; fading each shape on its own would let the disc show through the
  // mark.
  cairo_push_group(cr);
  paintTickFace(cr, x, y, size, true);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, fill);
}

// A tickFill of zero or more is a fade in progress and wins; a negative one means no fade, and the
// tick then shows the plain chosen state as 0 or 1.
double tickFillOf(const CellLook& look) { return look.tickFill >= 0 ? look.tickFill : (look.chosen ? 1 : 0); }

// Here (x, y) is the corner of the unscaled 28 box. The origin moves to the box's centre before
// scaling, so a smaller button, its shadow and its symbol stay centred in that box.
void paintStart(cairo_t* cr, double x, double y, double scale) {
  cairo_save(cr);
  cairo_translate(cr, x + kCellStart / 2, y + kCellStart / 2);
  cairo_scale(cr, scale, scale);
  softShadow(cr, 0, 0, kCellStart / 2, 0.4, 8);
  circle(cr, 0, 0, kCellStart / 2);
  setSourceGradient(cr, AppColors::palette().sheen(AppColors::accent(), 0.12), -kCellStart / 2, kCellStart);
  cairo_fill(cr);
  powerGlyph(cr, 0, 0, 14, AppColors::onAccent(), 2.2);
  cairo_restore(cr);
}

void shrinkAroundCentre(cairo_t* cr, double width, double height, double scale) {
  cairo_translate(cr, width / 2, height / 2);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -width / 2, -height / 2);
}

void hoverFill(cairo_t* cr, double width, double height, double radius, const CellLook& look) {
  // No tint means the cell is neither washed nor touched.
  if (std::optional<Color> tint = theme::hoverTint(AppColors::palette(), look.hovered, look.pressed)) {
    roundedRectangle(cr, 0, 0, width, height, radius);
    setSourceColor(cr, *tint);
    cairo_fill(cr);
  }
}

// How far a shelf's shadow reaches outside its box.
constexpr int kShelfReach = 16;
// How far a sign disc's shadow (blur 6, 1 down) reaches outside its box.
constexpr int kSignReach = 5;

void shelf(cairo_t* cr, double x, double y, double width, double height) {
  const bool dark = AppColors::palette() == theme::AppPalette::dark();
  // Offset 8 down, blur 18, spread −6: a few stacked rounded boxes stand for the blur.
  for (int i = 0; i < 4; ++i) {
    // The boxes grow by -6, -3, 0 and 3, and each also sits 1 lower than the last, so their bottom
    // edges fall 2, 6, 10 and 14 below the shelf. That 14 has to stay within kShelfReach, or a
    // shelf painted through a cached look could lose its shadow's edge.
    const double grow = -6 + i * 3;
    roundedRectangle(cr, x - grow, y + 8 - grow + i, width + 2 * grow, height + 2 * grow, 9 + i * 2);
    setSourceColor(cr, dark ? Color::fromArgb(0xFF000000).withAlpha(0.35 / 4)
                            : Color::fromArgb(0xFF8A7F6A).withAlpha(0.05));
    cairo_fill(cr);
  }
  // The light theme adds a faint box just 1 down, which gives the shelf a closer edge than the
  // wide shadow alone.
  if (!dark) {
    roundedRectangle(cr, x, y + 1, width, height, 9);
    setSourceColor(cr, Color::fromArgb(0xFF8A7F6A).withAlpha(0.12));
    cairo_fill(cr);
  }
}

// Paints a look at (x, y), through `looks` when given: a look that repeats from tile to tile is then painted once.
void throughLooks(cairo_t* cr, PaintedLooks* looks, double x, double y, const std::string& key, double width,
                  double height, int overhang, const PaintedLooks::Painter& paint) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The painter draws at the origin, since the position is already in the translation and not in
  // the key. Whatever else changes its pixels has to be in the key, because looks with equal keys
  // share one painting; the overhang leaves room for shadows outside the box.
  if (looks) {
    looks->paint(cr, key, width, height, overhang, paint);
  } else {
    paint(cr);
  }
  cairo_restore(cr);
}

// What a strip's pixels follow from besides its box: its words in their style, at the text scale.
std::string stripKey(const theme::TimeStripLook& strip, double width, double radius) {
  const theme::TextStyle& text = strip.text;
  std::string key = "strip|" + strip.label + "|" + text.family + "|";
  // An unset letter spacing is written as -1e9 so that it differs from a spacing set to 0. The
  // text scale is here because the same style gives other pixels when it changes.
  for (double value : {strip.height, width, radius, static_cast<double>(text.weight), text.size, text.height,
                       static_cast<double>(text.color.argb()), text.letterSpacing.value_or(-1e9), textScale(),
                       static_cast<double>(text.underline)}) {
    appendLookKey(key, value);
  }
  for (const auto& feature : text.features) key += feature.tag + "=" + std::to_string(feature.value) + "|";
  for (const auto& variation : text.variations) {
    key += variation.axis + "=";
    appendLookKey(key, variation.value);
  }
  return key;
}

// Where a tile's name line goes: the shaped name, the line's top and the status dot's corner, all
// in tile coordinates.
struct TileNameLine {
  Glib::RefPtr<Pango::Layout> name;
  double y = 0, dotX = 0, dotY = 0;
};

// Lays out the dot and name as one centred group. Painting and the status tip both call this, so
// the tip follows the dot as the length of the name shifts it.
TileNameLine tileNameLine(Gtk::Widget& on, const TileMetrics& m, const CloudPhone& phone) {
  TileNameLine line;
  line.y = TileMetrics::kPadding + m.pictureHeight + TileMetrics::kNameGap;
  const theme::TextStyle nameStyle = theme::AppText::bodyFace(600, m.nameSize, m.nameLineHeight);
  const double room = m.width - kStatusDot - TileMetrics::kDotGap;
  // The width left after the dot and its gap is kept at zero or more, so a very narrow tile never
  // asks for a negative width.
  line.name = lineLayout(on, phone.name, nameStyle, static_cast<int>(std::max(0.0, room)));
  const double lineWidth = kStatusDot + TileMetrics::kDotGap + layoutWidth(line.name);
  // A line wider than the tile starts at the left edge instead of running out on both sides.
  line.dotX = std::max(0.0, (m.width - lineWidth) / 2);
  line.dotY = line.y + (m.nameLineHeight - kStatusDot) / 2;
  return line;
}

// The row's name cell: the name after the status dot, each sign 7 after the one before.
struct RowNameLine {
  Glib::RefPtr<Pango::Layout> name;
  double nameX = 0;
  std::vector<double> signX;
};

RowNameLine rowNameLine(Gtk::Widget& on, const ListColumns& c, const std::vector<devices::PhoneSign>& signs,
                        const CloudPhone& phone) {
  RowNameLine line;
  line.nameX = c.name + kStatusDot + 9;
  // Each sign takes 14 and the 7 before it. The name gives up this room in advance, so a long name
  // cannot push the signs into the next column: with a name column of 200 and two signs, the name
  // gets 200 - 18 - 12 - 42 = 128.
  const double signsWidth = signs.size() * (14 + 7.0);
  const double nameRoom = std::max(0.0, c.name + c.nameWidth - 12 - line.nameX - signsWidth);
  line.name = lineLayout(on, phone.name, theme::AppText::bodyFace(600, 13.5, 18), static_cast<int>(nameRoom));
  // Signs follow the measured end of the name, not the column's edge. After a name 100 wide they
  // start 107 and 128 to the right of nameX.
  double x = line.nameX + layoutWidth(line.name);
  for (std::size_t i = 0; i < signs.size(); ++i) {
    x += 7;
    line.signX.push_back(x);
    x += 14;
  }
  return line;
}

}  // namespace

// Draws the line with its own top at y 0, which is why line.y is taken off the dot's position. A
// caller has to translate to the line's top first, as paintGridTile does.
void paintTileNameLine(cairo_t* cr, Gtk::Widget& on, const TileMetrics& m, const CloudPhone& phone, Instant now) {
  const TileNameLine line = tileNameLine(on, m, phone);
  paintDeviceStatusDot(cr, phone, line.dotX, line.dotY - line.y, 0, now);
  showLayout(cr, line.name, line.dotX + kStatusDot + TileMetrics::kDotGap, (m.nameLineHeight - layoutHeight(line.name)) / 2);
}

// A phone being set up is faint while it reports no percentage. A reported 0 percent already
// counts as progress and gives full opacity.
double pictureOpacityOf(const CloudPhone& phone) {
  return phone.status == models::DeviceStatus::provisioning && !phone.setUpPercent() ? 0.6 : 1;
}

// Lists the spots of a tile that explain themselves, in tile coordinates, from the same geometry
// the painter uses.
std::vector<TipSpot> tileTipsOf(Gtk::Widget& on, const TileMetrics& m, const CloudPhone& phone, const CellLook& look) {
  std::vector<TipSpot> tips;
  const TileParts parts = tilePartsOf(m, phone, look);
  if (parts.start) {
    tips.push_back({parts.start->first, parts.start->second, kCellStart, kCellStart, "Start this phone", 500});
  }
  const TileNameLine line = tileNameLine(on, m, phone);
  // The spot reaches 3 past the dot on each side, giving a target of 15 by 15 for a dot of 9.
  tips.push_back({line.dotX - 3, line.dotY - 3, kStatusDot + 6, kStatusDot + 6,
                  models::deviceStatusSentence(phone, look.now),
                  static_cast<int>(DeviceStatusDot::kTooltipDelay.count())});
  return tips;
}

// The row's counterpart of tileTipsOf, in row coordinates. The status dot and the more-actions
// button have a spot in each row; signs, time and the start button add theirs when the phone has
// them.
std::vector<TipSpot> rowTipsOf(Gtk::Widget& on, const ListColumns& c, double height, const CloudPhone& phone,
                               const CellLook& look) {
  std::vector<TipSpot> tips;
  const double mid = height / 2;
  const RowParts parts = rowPartsOf(c, height, look);
  const std::vector<devices::PhoneSign> signs = devices::phoneSigns(phone, look.transferOffered);
  const RowNameLine line = rowNameLine(on, c, signs, phone);
  tips.push_back({c.name - 3, mid - kStatusDot / 2 - 3, kStatusDot + 6, kStatusDot + 6,
                  models::deviceStatusSentence(phone, look.now),
                  static_cast<int>(DeviceStatusDot::kTooltipDelay.count())});
  // These boxes repeat the corner and size paintListRow uses for the signs, so both have to change
  // together.
  for (std::size_t i = 0; i < signs.size(); ++i) tips.push_back({line.signX[i], mid - 7, 14, 14, signs[i].label, 400});
  if (std::optional<devices::TimeCell> time = devices::timeCellOf(phone, look.now); time && !time->tooltip.empty()) {
    // The time is laid out here to measure its words, so the spot covers the text and not the
    // empty rest of the column.
    auto layout = lineLayout(on, time->text, theme::AppText::bodyFace(600, 12.5, 17, {.tabular = true}),
                             static_cast<int>(std::max(0.0, c.timeWidth - 8)));
    tips.push_back({c.time, mid - layoutHeight(layout) / 2.0, static_cast<double>(layoutWidth(layout)),
                    static_cast<double>(layoutHeight(layout)), time->tooltip, 500});
  }
  if (parts.start) tips.push_back({parts.start->first, parts.start->second, kCellStart, kCellStart, "Start this phone", 500});
  tips.push_back({parts.more.first, parts.more.second, devices::ListMetrics::kMoreSize, devices::ListMetrics::kMoreSize,
                  "More actions", 400});
  return tips;
}

// The sign in the current theme's colours, for use outside a picture.
void paintPhoneSign(cairo_t* cr, const CloudPhone& phone, devices::SignKind kind, double x, double y, double size) {
  signGlyph(cr, phone, kind, x, y, size, signColorInPalette(phone, kind));
}

void paintFocusRing(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // The path is drawn 1 inside the box so that the outer half of the stroke has room there.
  roundedRectangle(cr, x + 1, y + 1, width - 2, height - 2, radius);
  cairo_set_line_width(cr, theme::kFocusRingStroke);
  setSourceColor(cr, AppColors::focusRing());
  cairo_stroke(cr);
}

// Places the tick and the start button of a tile. Either stays empty when the look does not offer
// it, and callers test for that instead of repeating the conditions.
TileParts tilePartsOf(const TileMetrics& m, const CloudPhone& phone, const CellLook& look) {
  TileParts parts;
  parts.pictureX = 0;
  parts.pictureY = TileMetrics::kPadding;
  if (look.choosing && look.selectable) {
    parts.tick = std::pair{parts.pictureX + m.width - m.cornerInset - kTick, parts.pictureY + m.cornerInset};
  }
  if (look.startable) {
    // The time strip's zone is taken off the picture's height first, so the button is centred in
    // the part above the strip.
    const double zone = m.stripZone(DeviceTimeBar::applies(phone, look.now));
    const double room = m.pictureHeight - zone;
    // The button keeps 12 of free space in the tighter direction: with 88 of width and 21 of
    // height left after that, the scale is 21 / 28 = 0.75. The floor of 0.3 below holds it at 8.4
    // across when there is hardly any room, and also covers a negative result.
    parts.startScale = std::min(1.0, std::min(m.width - 12, room - 12) / kCellStart);
    parts.startScale = std::max(parts.startScale, 0.3);
    // This is the corner of the full 28 box even when the scale is smaller, as paintStart shrinks
    // around that box's centre.
    parts.start = std::pair{parts.pictureX + (m.width - kCellStart) / 2, parts.pictureY + (room - kCellStart) / 2};
  }
  return parts;
}

// Paints a tile from back to front: hover wash, shelf, picture, strip, signs, tick, start button,
// chosen outline, name and focus ring. Two groups may be open at once, the dimming one around the
// fading one, and they have to be popped in the reverse order.
void paintGridTile(cairo_t* cr, Gtk::Widget& on, const TileMetrics& m, const CloudPhone& phone, DrawnPhone& drawn,
                   const CellLook& look, PaintedLooks* looks) {
  const double height = m.height();
  cairo_save(cr);
  if (look.pressed) shrinkAroundCentre(cr, m.width, height, 0.98);
  // While choosing, a phone that cannot be selected is collected in a group and laid down at half
  // strength at the end, so overlapping parts dim as one image.
  const bool dimmedChoice = look.choosing && !look.selectable;
  if (dimmedChoice) cairo_push_group(cr);
  hoverFill(cr, m.width, height, 10, look);
  const TileParts parts = tilePartsOf(m, phone, look);
  const double px = parts.pictureX;
  const double py = parts.pictureY;
  {
    const double width = m.width - 4, height = m.pictureHeight;
    std::string key = "shelf|";
    // Size and theme decide a shelf's pixels, so tiles of equal size share one painting and a
    // theme change asks for another.
    for (double value : {width, height, static_cast<double>(AppColors::palette() == theme::AppPalette::dark())}) {
      appendLookKey(key, value);
    }
    throughLooks(cr, looks, px + 2, py, key, width, height, kShelfReach,
                 [width, height](cairo_t* target) { shelf(target, 0, 0, width, height); });
  }

  // A phone being set up before any progress is known is drawn faint.
  const double opacity = look.pictureOpacity >= 0 ? look.pictureOpacity : pictureOpacityOf(phone);
  const bool faint = opacity < 1;
  if (faint) cairo_push_group(cr);
  cairo_save(cr);
  cairo_translate(cr, px, py);
  paintDrawnPhone(cr, drawn, looks);
  cairo_restore(cr);
  if (DeviceTimeBar::applies(phone, look.now)) {
    const auto form = m.longStrip ? models::TimeLabelForm::longForm : models::TimeLabelForm::shortForm;
    if (std::optional<theme::TimeStripLook> strip = theme::timeStripLookOf(phone, form, look.now)) {
      // The strip lies inside the frame, so its corners use the screen's radius less the inset and
      // run parallel to it.
      const double width = m.width - 2 * m.frameInset, radius = m.screenRadius - m.frameInset;
      throughLooks(cr, looks, px + m.frameInset, py + m.pictureHeight - m.frameInset - strip->height,
                   stripKey(*strip, width, radius), width, strip->height, 1, [&](cairo_t* target) {
                     paintDeviceTimeBar(target, on, *strip, 0, 0, width, radius);
                   });
    }
  }
  // Signs run from the top-left corner to the right. With an inset of 8, a size of 22 and a gap of
  // 4 they would start at 8, 34 and 60.
  double sx = px + m.cornerInset;
  for (const devices::PhoneSign& sign : devices::phoneSigns(phone, look.transferOffered)) {
    const Color color = signColorOnPicture(phone, sign.kind);
    const double c = m.signSize / 2;
    // A disc's look follows its kind, glyph and colour only: few differ across a whole list.
    std::string key = "sign|" + std::to_string(static_cast<int>(sign.kind)) + (phone.sharedFrom ? "|in|" : "|out|");
    for (double value : {static_cast<double>(color.argb()), m.signSize}) appendLookKey(key, value);
    throughLooks(cr, looks, sx, py + m.cornerInset, key, m.signSize, m.signSize, kSignReach, [&](cairo_t* target) {
      softShadow(target, c, c, c, 0.4, 6);
      circle(target, c, c, c - 0.5);
      setSourceColor(target, kDiscGround.withAlpha(0.95));
      cairo_fill_preserve(target);
      cairo_set_line_width(target, 1);
      setSourceColor(target, color.withAlpha(0.45));
      cairo_stroke(target);
      // The glyph is half the disc's size and starts a quarter in, which centres it: on a disc of
      // 24 it is 12 wide and starts at 6.
      signGlyph(target, phone, sign.kind, c / 2, c / 2, c, color);
    });
    sx += m.signSize + m.signGap;
  }
  // The tick and the start button are still inside the faint group, so they fade with the picture.
  if (parts.tick) paintTick(cr, parts.tick->first, parts.tick->second, kTick, tickFillOf(look));
  if (parts.start) paintStart(cr, parts.start->first, parts.start->second, parts.startScale);
  if (faint) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
  }
  // Drawn after the faint group is closed, so the outline keeps its full colour over a faint
  // picture. Its path is 1 inside the picture and its stroke is 2 wide, so it does not spill out.
  if (look.choosing && look.chosen) {
    roundedRectangle(cr, px + 1, py + 1, m.width - 2, m.pictureHeight - 2, m.screenRadius);
    cairo_set_line_width(cr, 2);
    setSourceColor(cr, AppColors::accent());
    cairo_stroke(cr);
  }

  cairo_save(cr);
  // This has to match line.y in tileNameLine, or the status tip would no longer lie over the dot.
  cairo_translate(cr, 0, TileMetrics::kPadding + m.pictureHeight + TileMetrics::kNameGap);
  paintTileNameLine(cr, on, m, phone, look.now);
  cairo_restore(cr);

  if (dimmedChoice) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.5);
  }
  // Outside the dimming group, so keyboard focus is as clear on a phone that cannot be chosen as
  // on another.
  if (look.focused) paintFocusRing(cr, 0, 0, m.width, height, 10);
  cairo_restore(cr);
}

// Describes a tile's state as one string; two equal strings mean the earlier drawing can be used
// again. A new input to the painting needs an entry here too, or the tile would keep its old look
// after that input changes.
std::string gridTileSignature(const TileMetrics& m, const CloudPhone& phone, const DrawnPhone& drawn,
                              const CellLook& look) {
  const Instant now = look.now;
  const artwork::DeviceArtwork& art = drawn.artwork();
  std::string key;
  key.reserve(256);
  // The separator keeps neighbouring parts apart: without it "ab" then "c" would read the same as
  // "a" then "bc". The flags need none, as they come in fixed numbers.
  auto add = [&key](std::string_view part) {
    key.append(part);
    key.push_back('\x1f');
  };
  auto flag = [&key](bool on) { key.push_back(on ? '1' : '0'); };
  add(std::to_string(m.width));
  for (bool on : {look.choosing, look.chosen, look.selectable, look.startable, look.transferOffered, look.hovered,
                  look.pressed, look.focused}) {
    flag(on);
  }
  // Rounded to thousandths, so a running fade changes the string at each visible step: 0.6 becomes
  // 600, and the -1 that means no fade becomes -1000.
  add(std::to_string(std::lround(look.pictureOpacity * 1000)) + "/" + std::to_string(std::lround(look.tickFill * 1000)));
  const theme::AppPalette& palette = AppColors::palette();
  add(std::to_string(palette.bg.argb()) + "/" + std::to_string(palette.accent.argb()));
  add(phone.name);
  add(phone.status.name());
  add(phone.operation.value_or(""));
  // The condition and the strip's words below stand for the time. Adding the time itself would
  // make each frame's string new and defeat the reuse.
  add(std::to_string(static_cast<int>(models::conditionOf(phone, now))));
  // A missing percentage is written as -1, which keeps it apart from a real 0.
  add(std::to_string(phone.fillPercent().value_or(-1)) + "/" + std::to_string(phone.setUpPercent().value_or(-1)));
  for (const devices::PhoneSign& sign : devices::phoneSigns(phone, look.transferOffered)) add(sign.label);
  if (DeviceTimeBar::applies(phone, now)) {
    const auto form = m.longStrip ? models::TimeLabelForm::longForm : models::TimeLabelForm::shortForm;
    if (auto strip = theme::timeStripLookOf(phone, form, now)) add(strip->label);
  }
  // The drawn phone: what its screen shows and the picture it decoded.
  add(std::to_string(static_cast<int>(art.screen())) + "/" + std::to_string(static_cast<int>(art.detail)) + "/" +
      std::to_string(static_cast<int>(art.tier)) + "/" + art.clock);
  for (bool on : {art.accentRim, art.starting, art.restarting, art.working, art.placeholder, art.quiet, art.compact,
                  art.dimmed, drawn.picture().undecodable}) {
    flag(on);
  }
  add(std::to_string(art.fillPercent.value_or(-1)) + "/" + std::to_string(art.waveLevel) + "/" +
      std::to_string(art.height));
  // Pictures are compared by address and not by content, which is cheap; replacing a picture with
  // another object is what changes the string.
  add(std::to_string(reinterpret_cast<std::uintptr_t>(art.picture.get())) + "/" +
      std::to_string(reinterpret_cast<std::uintptr_t>(drawn.picture().image.operator->())));
  return key;
}

void paintAddTile(cairo_t* cr, Gtk::Widget& on, const TileMetrics& m, const CellLook& look) {
  const double height = m.height();
  cairo_save(cr);
  if (look.pressed) shrinkAroundCentre(cr, m.width, height, 0.98);
  hoverFill(cr, m.width, height, 10, look);
  const double py = TileMetrics::kPadding;
  roundedRectangle(cr, 0.5, py + 0.5, m.width - 1, m.pictureHeight - 1, m.screenRadius);
  cairo_set_line_width(cr, 1);
  setSourceColor(cr, AppColors::border());
  cairo_stroke(cr);
  const double cx = m.width / 2;
  const double cy = py + m.pictureHeight / 2;
  // The colour and line width set for the outline still apply. With its stroke the circle measures
  // 44 across.
  circle(cr, cx, cy, 21.5);
  cairo_stroke(cr);
  plusGlyph(cr, cx, cy, 20 * 0.7, AppColors::textSecondary(), 1.8);
  auto label = lineLayout(on, "Add phone", theme::AppText::bodyFace(600, m.nameSize, m.nameLineHeight,
                                                                     {.color = AppColors::textSecondary()}),
                          static_cast<int>(m.width));
  // The label starts at the same height as the names of the phone tiles beside it.
  showLayout(cr, label, (m.width - layoutWidth(label)) / 2, py + m.pictureHeight + TileMetrics::kNameGap);
  if (look.focused) paintFocusRing(cr, 0, 0, m.width, height, 10);
  cairo_restore(cr);
}

// A placeholder made of three blocks where the picture, the status dot and the name would be. The
// colour is set once, as filling clears the path but keeps the source.
void paintSkeletonTile(cairo_t* cr, const TileMetrics& m) {
  const Color block = AppColors::palette().shimmer;
  roundedRectangle(cr, 0, TileMetrics::kPadding, m.width, m.pictureHeight, 9);
  setSourceColor(cr, block);
  cairo_fill(cr);
  const double ly = TileMetrics::kPadding + m.pictureHeight + 10;
  roundedRectangle(cr, 0, ly + 1, 8, 8, 4);
  cairo_fill(cr);
  // The bar covers 70 percent of the width after the dot: 70 on a tile 114 wide.
  roundedRectangle(cr, 14, ly, (m.width - 14) * 0.7, 10, 3);
  cairo_fill(cr);
}

// ---- The table

ListColumns ListColumns::across(double width, bool choosing) {
  using devices::ListMetrics;
  // Fixed columns are taken off both ends and the text columns share the rest. While choosing, the
  // tick column pushes the picture and text to the right and the text columns shrink, but the
  // actions stay where they are.
  ListColumns c;
  double x = ListMetrics::kSidePadding;
  c.choice = x;
  if (choosing) x += ListMetrics::kChoiceColumn;
  c.picture = x;
  x += ListMetrics::kPictureColumn;
  const double fixedEnd = width - ListMetrics::kSidePadding - ListMetrics::kActionsColumn;
  // With 650 left over one part is 50, which gives 250, 150, 100 and 150. When the fixed columns
  // already fill the width, the text columns get zero and never a negative width.
  const double flex = std::max(0.0, fixedEnd - x) / 13;  // name 5, time 3, plan 2, region 3
  c.name = x;
  c.nameWidth = 5 * flex;
  c.time = c.name + c.nameWidth;
  c.timeWidth = 3 * flex;
  c.plan = c.time + c.timeWidth;
  c.planWidth = 2 * flex;
  c.region = c.plan + c.planWidth;
  c.regionWidth = 3 * flex;
  c.actions = fixedEnd;
  return c;
}

// Places the parts of a row that can be clicked, centred vertically. The more-actions button ends
// at the right edge of the actions column, and the start button stands 6 to its left, so hiding
// the start button moves nothing.
RowParts rowPartsOf(const ListColumns& columns, double height, const CellLook& look) {
  using devices::ListMetrics;
  RowParts parts;
  if (look.choosing && look.selectable) parts.tick = std::pair{columns.choice, (height - kRowTick) / 2};
  const double end = columns.actions + ListMetrics::kActionsColumn;
  parts.more = {end - ListMetrics::kMoreSize, (height - ListMetrics::kMoreSize) / 2};
  if (look.startable) parts.start = std::pair{parts.more.first - 6 - kCellStart, (height - kCellStart) / 2};
  return parts;
}

// Builds on the tile's signature and adds what the table alone shows. The metrics made from the
// row's width are there to feed that function and do not describe the row's layout.
std::string listRowSignature(double width, const CloudPhone& phone, const DrawnPhone& drawn, const CellLook& look,
                             bool moreHovered) {
  std::string key = gridTileSignature(TileMetrics::forWidth(width), phone, drawn, look);
  key += moreHovered ? "m1" : "m0";
  key += look.moreFocused ? "f1" : "f0";
  key += '\x1f' + phone.plan.name + '\x1f' + phone.region.name;
  if (std::optional<devices::TimeCell> time = devices::timeCellOf(phone, look.now)) {
    // The mark tells a warning from plain text with the same words, since the row paints it in
    // another colour and weight.
    key += '\x1f' + time->text + (time->warning ? "!" : "");
  }
  return key;
}

void paintListHeader(cairo_t* cr, Gtk::Widget& on, const ListColumns& c, bool /*choosing*/) {
  const theme::TextStyle style =
      theme::AppText::bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1});
  auto title = [&](const char* text, double x, double width) {
    auto layout = lineLayout(on, text, style, static_cast<int>(std::max(0.0, width)));
    showLayout(cr, layout, x, 4);
  };
  // The header's 15 of side space against the rows' 14.
  title("Name", c.name + 18 + 1, c.nameWidth - 18);
  title("Time left", c.time + 1, c.timeWidth);
  title("Plan", c.plan + 1, c.planWidth);
  title("Region", c.region + 1, c.regionWidth);
}

// Paints a row in its own coordinates. Unlike a tile it does not shrink while pressed, and its
// hover wash has square corners.
void paintListRow(cairo_t* cr, Gtk::Widget& on, const ListColumns& c, double width, double height,
                  const CloudPhone& phone, DrawnPhone& drawn, const CellLook& look, bool moreHovered,
                  PaintedLooks* looks) {
  cairo_save(cr);
  const bool dimmedChoice = look.choosing && !look.selectable;
  if (dimmedChoice) cairo_push_group(cr);
  // The wash is inside the dimming group, so it fades along with a row that cannot be chosen.
  hoverFill(cr, width, height, 0, look);
  const RowParts parts = rowPartsOf(c, height, look);
  if (parts.tick) paintTick(cr, parts.tick->first, parts.tick->second, kRowTick, tickFillOf(look));

  const double picHeight = drawn.artwork().height;
  const double picY = (height - picHeight) / 2;
  cairo_save(cr);
  cairo_translate(cr, c.picture, picY);
  paintDrawnPhone(cr, drawn, looks);
  cairo_restore(cr);
  if (look.choosing && look.chosen) {
    // The path lies 0.75 outside the picture, half of the 1.5 stroke, so the outline surrounds the
    // small picture without covering it.
    roundedRectangle(cr, c.picture - 0.75, picY - 0.75, 24 + 1.5, picHeight + 1.5, 5);
    cairo_set_line_width(cr, 1.5);
    setSourceColor(cr, AppColors::accent());
    cairo_stroke(cr);
  }

  // Name: status dot, name, then the signs as small icons.
  const double mid = height / 2;
  paintDeviceStatusDot(cr, phone, c.name, mid - kStatusDot / 2, 0, look.now);
  const std::vector<devices::PhoneSign> signs = devices::phoneSigns(phone, look.transferOffered);
  const RowNameLine line = rowNameLine(on, c, signs, phone);
  showLayout(cr, line.name, line.nameX, mid - layoutHeight(line.name) / 2.0);
  for (std::size_t i = 0; i < signs.size(); ++i) {
    signGlyph(cr, phone, signs[i].kind, line.signX[i], mid - 7, 14, signColorInPalette(phone, signs[i].kind));
  }

  const theme::TextStyle cellStyle =
      theme::AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textSecondary(), .tabular = true});
  auto cell = [&](const std::string& text, double cx, double cwidth, const theme::TextStyle& style) {
    if (text.empty()) return;
    // The 8 held back keeps a long text clear of the next column.
    auto layout = lineLayout(on, text, style, static_cast<int>(std::max(0.0, cwidth - 8)));
    showLayout(cr, layout, cx, mid - layoutHeight(layout) / 2.0);
  };
  if (std::optional<devices::TimeCell> time = devices::timeCellOf(phone, look.now)) {
    theme::TextStyle style = cellStyle;
    if (time->warning) {
      style = theme::AppText::bodyFace(600, 12.5, 17, {.color = AppColors::palette().warning, .tabular = true});
    }
    cell(time->text, c.time, c.timeWidth, style);
  }
  cell(phone.plan.name, c.plan, c.planWidth, cellStyle);
  cell(phone.region.name, c.region, c.regionWidth, cellStyle);

  if (parts.start) paintStart(cr, parts.start->first, parts.start->second, 1);
  if (moreHovered) {
    // The 32 here and the 16 below are the button's size and half of it, while rowPartsOf places
    // it by ListMetrics::kMoreSize; the three have to agree for the dots to be centred.
    roundedRectangle(cr, parts.more.first, parts.more.second, 32, 32, 8);
    // The dereference relies on hoverTint giving a colour for a hovered part that is not pressed.
    setSourceColor(cr, *theme::hoverTint(AppColors::palette(), true, false));
    cairo_fill(cr);
  }
  dotsGlyph(cr, parts.more.first + 16, parts.more.second + 16, 18, AppColors::textSecondary());
  if (look.moreFocused) paintFocusRing(cr, parts.more.first, parts.more.second, 32, 32, 8);

  if (dimmedChoice) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.5);
  }
  // As on a tile, the ring comes after the dimming and keeps its full strength.
  if (look.focused) paintFocusRing(cr, 0, 0, width, height, 10);
  cairo_restore(cr);
}

// The table's add cell: an outlined box as large as a 24 wide phone, with a plus inside and the
// label after it.
void paintAddRow(cairo_t* cr, Gtk::Widget& on, double width, double height, const CellLook& look) {
  cairo_save(cr);
  hoverFill(cr, width, height, 0, look);
  const double boxHeight = artwork::DeviceArtwork::outlineHeightFor(24);
  const double x = devices::ListMetrics::kSidePadding;
  const double y = (height - boxHeight) / 2;
  // Half coordinates and a width of 23 put the outer edge of the stroke exactly on the 24 box.
  roundedRectangle(cr, x + 0.5, y + 0.5, 23, boxHeight - 1, 5);
  cairo_set_line_width(cr, 1);
  setSourceColor(cr, AppColors::border());
  cairo_stroke(cr);
  plusGlyph(cr, x + 12, height / 2, 14 * 0.7, AppColors::textSecondary(), 1.6);
  auto label = lineLayout(on, "Add phone", theme::AppText::bodyFace(600, 13.5, 18, {.color = AppColors::textSecondary()}));
  // The label starts 14 after the box and is centred by its measured height.
  showLayout(cr, label, x + 24 + 14, (height - layoutHeight(label)) / 2.0);
  if (look.focused) paintFocusRing(cr, 0, 0, width, height, 10);
  cairo_restore(cr);
}

}  // namespace zelvo::ui
