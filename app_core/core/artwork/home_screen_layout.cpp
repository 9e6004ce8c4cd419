/*
 * Computes the boxes of a drawn home screen: status bar, app grid and dock. The grid hangs from a
 * fixed top offset while the dock is measured from the bottom edge, so only the dock moves with
 * the height. Box widths are held at zero or more, so a narrow screen gives empty shapes rather
 * than negative ones.
 */
#include "core/artwork/home_screen_layout.h"

#include <algorithm>

namespace zelvo::artwork {

namespace {
constexpr double kLabelWidths[] = {34, 28, 38, 30, 36, 26};
constexpr int kColumns = 4;
constexpr double kIcon = 46;
constexpr double kDockIcon = 44;
}  // namespace

HomeScreenLayout homeScreenLayout(double width, double height) {
  HomeScreenLayout layout;
  layout.statusBar = {16, 0, std::max(0.0, width - 32), 30};
  layout.battery = {width - 16 - 14, (30 - 8) / 2.0, 14, 8};
  layout.bigClockTop = 84;
  layout.dateGap = 8;

  const double gridWidth = std::max(0.0, width - 40);
  // Three gaps of 8 separate the four columns: a width of 300 leaves 260 for the grid and (260 -
  // 24) / 4 = 59 for each cell.
  const double cellWidth = std::max(0.0, (gridWidth - 3 * 8) / kColumns);
  // Cells narrower than an icon keep it square.
  const double icon = std::min(kIcon, cellWidth);
  const double rowHeight = icon + 6 + 5;
  int index = 0;
  for (const double labelWidth : kLabelWidths) {
    const int row = index / kColumns, column = index % kColumns;
    const double cellX = 20 + column * (cellWidth + 8);
    const double cellY = 210 + row * (rowHeight + 18);
    const double label = std::min(labelWidth, cellWidth);
    layout.apps.push_back({{cellX + (cellWidth - icon) / 2, cellY, icon, icon},
                           {cellX + (cellWidth - label) / 2, cellY + icon + 6, label, 5}});
    ++index;
  }

  layout.dock = {16, height - 14 - 64, std::max(0.0, width - 32), 64};
  const double inner = std::max(0.0, layout.dock.width - 20);
  // A box too narrow for four whole icons shrinks them rather than spilling out of the dock.
  const double dockIcon = std::min(kDockIcon, inner / 4);
  // At width 300 the inner dock is 248, so the space is (248 - 176) / 4 = 18, with half of it, 9,
  // before the first icon and after the last.
  const double space = (inner - 4 * dockIcon) / 4;  // equal space around each icon
  for (int i = 0; i < 4; ++i) {
    layout.dockIcons.push_back({layout.dock.x + 10 + space / 2 + i * (dockIcon + space),
                                layout.dock.y + (64 - dockIcon) / 2, dockIcon, dockIcon});
  }
  return layout;
}

}  // namespace zelvo::artwork
