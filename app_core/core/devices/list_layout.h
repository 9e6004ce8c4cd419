#pragma once

#include <cstddef>

namespace zelvo::devices {

// The grid's arrangement for the width W the body is given: inset 20 at each side, tiles 24 apart.
struct GridLayout {
  static constexpr double kInset = 20;
  static constexpr double kGap = 24;
  static constexpr double kRowGap = 6;
  static constexpr double kTileCap = 200;

  double innerWidth = 0;  // W − 40
  int columns = 1;
  double tileWidth = 0;

  static GridLayout forWidth(double width);
};

// The sizes of one grid tile of width w.
struct TileMetrics {
  static constexpr double kPadding = 10;    // above and below the column
  static constexpr double kNameGap = 9;     // picture to name line
  static constexpr double kDotGap = 7;      // status dot to name

  double width = 0;
  bool compact = false;
  double pictureHeight = 0;
  double signSize = 30;
  double cornerInset = 8;
  double signGap = 5;
  double frameInset = 0;
  double screenRadius = 0;
  bool longStrip = false;
  double nameSize = 11.5;
  double nameLineHeight = 16;

  static TileMetrics forWidth(double width);
  // The whole tile: padding, picture, gap, name line, padding.
  double height() const;
  // The start button's zone above the strip: 24 + f (long strip) or 20 + f (short) when a strip shows.
  double stripZone(bool stripShown) const;
};

// The list layout shows only when it was chosen and the pane is at least 640 wide.
bool listShown(bool listChosen, double width);

// Where a row's menu opens across: 300 left of the point the row reports, never left of 8.
double menuLeftOf(double x);

// A cell's rectangle in the coordinates of a pointer.
struct CellRect {
  double x = 0, y = 0, width = 0, height = 0;
};
struct MenuAt {
  double x = 0, y = 0;
  bool operator==(const MenuAt&) const = default;
};
// Where a right click's menu opens: at the pointer, except low on a grid tile (within 44 of its bottom edge),
// where it opens 2 under the tile so that the name lines stay in view. A row (wider than tall) or a cell not laid
// out keeps the pointer.
MenuAt clearOfLabels(const CellRect* cell, double pointerX, double pointerY);

// The table's fixed columns and heights.
struct ListMetrics {
  static constexpr double kMinWidth = 640;
  static constexpr double kChoiceColumn = 34;
  static constexpr double kPictureColumn = 38;  // the 24 picture and a gap of 14
  static constexpr double kActionsColumn = 132;
  static constexpr double kSidePadding = 14;
  static constexpr double kHeaderHeight = 4 + 16 + 8;
  static constexpr double kMoreSize = 32;
  static double rowHeight();
};

// Which rows of equal height `rowHeight` (with `gap` between them, starting at `top`) meet the band from `from`
// to `to`, widened by `margin` on both sides: [first, last) clamped to [0, rows).
struct RowSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};
RowSpan rowsInBand(std::size_t rows, double top, double rowHeight, double gap, double from, double to, double margin);

// Number of grid rows for `cells` cells in `columns` columns.
inline std::size_t rowCount(std::size_t cells, int columns) {
  return columns < 1 ? 0 : (cells + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
}

}  // namespace zelvo::devices
