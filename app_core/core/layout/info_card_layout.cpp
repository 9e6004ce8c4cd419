/*
 * Sizes an info card and places it by its button, trying below, then above, then the lower limit.
 */
#include "core/layout/info_card_layout.h"

#include <algorithm>

namespace zelvo::layout {

using Card = InfoCardMetrics;

CardLimits infoCardLimits(double layerWidth, double layerHeight, double padTop, double padBottom) {
  return {std::clamp(layerWidth - 2 * Card::margin, 0.0, Card::maxWidth),
          std::max(layerHeight - 2 * Card::margin - padTop - padBottom, 0.0)};
}

CardRect infoCardPlacement(double layerWidth, double layerHeight, double padTop, double padBottom, CardRect anchor,
                           double width, double height) {
  const double centreX = anchor.x + anchor.width / 2;
  // The inner max keeps the upper bound from falling under the lower one, which std::clamp
  // requires, when the card is too wide.
  const double x = std::clamp(centreX - Card::leadIn, Card::margin, std::max(Card::margin, layerWidth - Card::margin - width));
  const double lowest = layerHeight - Card::margin - padBottom;
  const double highest = padTop + Card::margin;
  double y = anchor.bottom() + Card::gap;
  if (y + height > lowest) {
    // For a button at y 300 and a card 100 high, the top lands at 194.
    y = anchor.y - Card::gap - height;
    if (y < highest) y = std::max(highest, lowest - height);
  }
  return {x, y, width, height};
}

}  // namespace zelvo::layout
