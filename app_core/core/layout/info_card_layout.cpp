#include "core/layout/info_card_layout.h"

#include <algorithm>

namespace zelvo::layout {

using M = InfoCardMetrics;

CardLimits infoCardLimits(double layerWidth, double layerHeight, double padTop, double padBottom) {
  return {std::clamp(layerWidth - 2 * M::margin, 0.0, M::maxWidth),
          std::max(layerHeight - 2 * M::margin - padTop - padBottom, 0.0)};
}

CardRect infoCardPlacement(double layerWidth, double layerHeight, double padTop, double padBottom, CardRect anchor,
                           double width, double height) {
  const double centreX = anchor.x + anchor.width / 2;
  const double x = std::clamp(centreX - M::leadIn, M::margin, std::max(M::margin, layerWidth - M::margin - width));
  const double lowest = layerHeight - M::margin - padBottom;
  const double highest = padTop + M::margin;
  double y = anchor.bottom() + M::gap;
  if (y + height > lowest) {
    y = anchor.y - M::gap - height;
    if (y < highest) y = std::max(highest, lowest - height);
  }
  return {x, y, width, height};
}

}  // namespace zelvo::layout
