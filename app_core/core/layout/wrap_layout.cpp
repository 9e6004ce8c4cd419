/*
 * Flows items into lines greedily: it gathers what fits, takes the tallest item as the line's
 * height, works out the start and gap for the alignment, then writes each box at its item's index.
 * `top` and `first` carry the state from one finished line to the next.
 */
#include "core/layout/wrap_layout.h"

#include <algorithm>

namespace zelvo::layout {

WrapResult wrapLayout(const std::vector<Size>& items, double maxWidth, double spacing, double runSpacing,
                      WrapAlign align) {
  WrapResult result;
  result.boxes.resize(items.size());
  double top = 0;
  std::size_t first = 0;
  while (first < items.size()) {
    // Take items into the line while they fit; the first always goes in.
    std::size_t end = first + 1;
    double lineWidth = items[first].width;
    // With maxWidth 100, spacing 10 and items 30 wide, the line grows 30, 70 and stops, as 110 is
    // too wide.
    while (end < items.size() && lineWidth + spacing + items[end].width <= maxWidth) {
      lineWidth += spacing + items[end].width;
      ++end;
    }
    double lineHeight = 0;
    for (std::size_t i = first; i < end; ++i) lineHeight = std::max(lineHeight, items[i].height);
    double x = align == WrapAlign::center ? std::max(0.0, (maxWidth - lineWidth) / 2) : 0;
    double gap = spacing;
    if (align == WrapAlign::spread && end - first > 1) {
      // That line of 70 has 30 left over for its single gap, which becomes 40: the second item
      // starts at 70 and ends at 100.
      gap += std::max(0.0, maxWidth - lineWidth) / static_cast<double>(end - first - 1);
      lineWidth = std::max(lineWidth, maxWidth);
    }
    for (std::size_t i = first; i < end; ++i) {
      result.boxes[i] = {x, top + (lineHeight - items[i].height) / 2, items[i].width, items[i].height};
      x += items[i].width + gap;
    }
    result.width = std::max(result.width, lineWidth);
    // Taken before runSpacing is added, so no spacing trails the last line.
    result.height = top + lineHeight;
    top += lineHeight + runSpacing;
    first = end;
  }
  return result;
}

}  // namespace zelvo::layout
