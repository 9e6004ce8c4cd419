/*
 * Works out the sizes and positions of the phone list from plain numbers, without drawing or
 * keeping state. A pane width gives the grid's columns and tile width, and the tile width gives
 * the sizes inside a tile. The other functions decide between list and grid, place menus and pick
 * the rows that a band of the pane touches.
 */
#include "core/devices/list_layout.h"

#include <algorithm>
#include <cmath>

#include "core/artwork/device_artwork.h"

namespace zelvo::devices {

GridLayout GridLayout::forWidth(double width) {
  GridLayout layout;
  layout.innerWidth = std::max(0.0, width - 2 * kInset);
  const double d = layout.innerWidth;
  // A column costs 184, a tile of at least 160 and its 24 gap. The extra kGap makes up for the
  // last column having no gap after it: width 400 leaves d = 360, 384 / 184 gives 2 columns, and
  // each tile is (360 - 24) / 2 = 168.
  int columns = std::clamp(static_cast<int>(std::floor((d + kGap) / 184)), 1, 16);
  // Two tiles fit from 244 on without turning compact: (244 - 24) / 2 = 110, the first width
  // TileMetrics does not call compact.
  if (columns == 1 && d >= 244) columns = 2;
  layout.columns = columns;
  layout.tileWidth = std::min(kTileCap, std::max(0.0, (d - (columns - 1) * kGap) / columns));
  return layout;
}

TileMetrics TileMetrics::forWidth(double width) {
  TileMetrics m;
  m.width = width;
  m.compact = width < 110;
  m.pictureHeight = artwork::DeviceArtwork::outlineHeightFor(width);
  m.signSize = m.compact ? 22 : 30;
  m.cornerInset = m.compact ? 5 : 8;
  m.signGap = m.compact ? 3 : 5;
  // The clamp comes before the 1 is added, so the result stays between 2.2 and 3.6; stripZone()
  // adds it on top of the strip's own height.
  m.frameInset = std::clamp(0.034 * width, 1.2, 2.6) + 1;
  m.screenRadius = std::clamp(0.11 * width, 5.0, 9.0);
  m.longStrip = width >= 160;
  m.nameSize = width >= 200 ? 13.5 : 11.5;
  m.nameLineHeight = width >= 200 ? 19 : 16;
  return m;
}

double TileMetrics::height() const { return kPadding + pictureHeight + kNameGap + nameLineHeight + kPadding; }

double TileMetrics::stripZone(bool stripShown) const {
  if (!stripShown) return 0;
  return (longStrip ? 24 : 20) + frameInset;
}

bool listShown(bool listChosen, double width) { return listChosen && width >= ListMetrics::kMinWidth; }

double menuLeftOf(double x) { return std::max(8.0, x - 300); }

MenuAt clearOfLabels(const CellRect* cell, double pointerX, double pointerY) {
  constexpr double kNameLines = 44;
  if (!cell || cell->width > cell->height) return {pointerX, pointerY};
  const double bottom = cell->y + cell->height;
  // For a tile from y 100 to 300, a pointer at 270 is only 30 above the bottom, so the menu opens
  // at 302. A distance of exactly 44 moves it too.
  if (bottom - pointerY > kNameLines) return {pointerX, pointerY};
  return {pointerX, bottom + 2};
}

double ListMetrics::rowHeight() {
  // The row holds the 24-wide picture (or the 32 more-actions button) with 8 above and below.
  return 8 + std::max(artwork::DeviceArtwork::outlineHeightFor(24), kMoreSize) + 8;
}

RowSpan rowsInBand(std::size_t rows, double top, double rowHeight, double gap, double from, double to,
                   double margin) {
  const double pitch = rowHeight + gap;
  // A pitch of zero or less would make the divisions below meaningless, so it yields the empty
  // span, as no rows do.
  if (rows == 0 || pitch <= 0) return {};
  const double start = from - margin - top;
  const double end = to + margin - top;
  // The gap counts with the row above it. With pitch 56 and a band from 100 to 300 without margin,
  // floor(1.79) = 1 and ceil(5.36) = 6, so rows 1 to 5 are returned.
  const double first = std::floor(start / pitch);
  const double last = std::ceil(end / pitch);
  RowSpan span;
  // Clamp while still a double: converting a negative value to size_t is undefined. A band wholly
  // above or below the rows gives first equal to last.
  span.first = static_cast<std::size_t>(std::clamp(first, 0.0, static_cast<double>(rows)));
  span.last = static_cast<std::size_t>(std::clamp(last, 0.0, static_cast<double>(rows)));
  return span;
}

}  // namespace zelvo::devices
