#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "core/devices/list_layout.h"
#include "core/devices/phone_cells.h"
#include "core/models/cloud_phone.h"
#include "core/util/time.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class DrawnPhone;
class PaintedLooks;

// How one cell of the phone list is to be drawn besides its phone.
struct CellLook {
  bool choosing = false;
  bool chosen = false;
  bool selectable = true;
  bool startable = false;
  bool transferOffered = false;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
  bool moreFocused = false;  // the row's more-actions button holds the focus
  // The picture's opacity (0.6 while a phone is set up before any progress is known) and the tick's fill (1 when
  // chosen), as they change over 120 ms; below 0 they follow the phone and `chosen` at once.
  double pictureOpacity = -1;
  double tickFill = -1;
  Instant now{};  // the time the cell shows, on its canvas's clock
};

// The picture's opacity a phone asks for: faint while it is set up before any progress is known.
double pictureOpacityOf(const models::CloudPhone& phone);

// A part of a cell with a tip of its own, relative to the cell's top-left corner.
struct TipSpot {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;
  int delayMs = 400;
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The parts of a grid tile that take their own clicks, relative to the tile's top-left corner.
struct TileParts {
  double pictureX = 0, pictureY = 0;
  std::optional<std::pair<double, double>> tick;   // top-left of the 24 tick
  std::optional<std::pair<double, double>> start;  // top-left of the 28 start button
  double startScale = 1;
};
TileParts tilePartsOf(const devices::TileMetrics& metrics, const models::CloudPhone& phone, const CellLook& look);

// One grid tile at the origin, `metrics.width` wide and `metrics.height()` high; `drawn` paints the phone. Looks
// that repeat from tile to tile go through `looks` when given.
void paintGridTile(cairo_t* cr, Gtk::Widget& on, const devices::TileMetrics& metrics, const models::CloudPhone& phone,
                   DrawnPhone& drawn, const CellLook& look, PaintedLooks* looks = nullptr);
// A grid tile's name line alone (status dot and name), its top at the origin, `metrics.width` wide and
// `metrics.nameLineHeight` high.
void paintTileNameLine(cairo_t* cr, Gtk::Widget& on, const devices::TileMetrics& metrics,
                       const models::CloudPhone& phone, Instant now);
// What a grid tile's pixels follow from, as text: two equal signatures draw the same tile, so the canvas keeps a
// snapshot of each tile in view and paints it again only when this changes.
std::string gridTileSignature(const devices::TileMetrics& metrics, const models::CloudPhone& phone,
                              const DrawnPhone& drawn, const CellLook& look);

// One small sign of a phone in the palette's colours, its top-left corner at (x, y).
void paintPhoneSign(cairo_t* cr, const models::CloudPhone& phone, devices::SignKind kind, double x, double y,
                    double size);

// The tips of a grid tile: the status dot's sentence and "Start this phone".
std::vector<TipSpot> tileTipsOf(Gtk::Widget& on, const devices::TileMetrics& metrics, const models::CloudPhone& phone,
                                const CellLook& look);

void paintAddTile(cairo_t* cr, Gtk::Widget& on, const devices::TileMetrics& metrics, const CellLook& look);

// The table's columns across `width` (the box's inner width) with or without the choice column.
struct ListColumns {
  double choice = 0, picture = 0, name = 0, time = 0, plan = 0, region = 0, actions = 0;  // left edges
  double nameWidth = 0, timeWidth = 0, planWidth = 0, regionWidth = 0;
  static ListColumns across(double width, bool choosing);
};
// Where the row's start and more-actions buttons sit, relative to the row's top-left corner.
struct RowParts {
  std::optional<std::pair<double, double>> tick;   // top-left of the 20 tick
  std::optional<std::pair<double, double>> start;  // top-left of the 28 start button
  std::pair<double, double> more;                  // top-left of the 32 more-actions button
};
RowParts rowPartsOf(const ListColumns& columns, double height, const CellLook& look);

// The tips of a row: the status dot, each sign's label, the time sentence, "Start this phone", "More actions".
std::vector<TipSpot> rowTipsOf(Gtk::Widget& on, const ListColumns& columns, double height,
                               const models::CloudPhone& phone, const CellLook& look);

// What a row's pixels follow from, as gridTileSignature for a tile.
std::string listRowSignature(double width, const models::CloudPhone& phone, const DrawnPhone& drawn,
                             const CellLook& look, bool moreHovered);

void paintListHeader(cairo_t* cr, Gtk::Widget& on, const ListColumns& columns, bool choosing);
void paintListRow(cairo_t* cr, Gtk::Widget& on, const ListColumns& columns, double width, double height,
                  const models::CloudPhone& phone, DrawnPhone& drawn, const CellLook& look, bool moreHovered,
                  PaintedLooks* looks = nullptr);
void paintAddRow(cairo_t* cr, Gtk::Widget& on, double width, double height, const CellLook& look);

// A loading placeholder tile at the origin.
void paintSkeletonTile(cairo_t* cr, const devices::TileMetrics& metrics);

// The focus ring the kit draws around a focused surface.
void paintFocusRing(cairo_t* cr, double x, double y, double width, double height, double radius);

}  // namespace zelvo::ui
