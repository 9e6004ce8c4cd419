#pragma once

#include <vector>

#include "core/layout/modal_placement.h"

namespace zelvo::layout {

// `spread`: a line of several items starts with the first and ends with the last at the far end, the room between
// shared out equally; a line of one item starts at the start.
enum class WrapAlign { start, center, spread };

struct WrapResult {
  std::vector<Rect> boxes;  // one per item, in item order
  double width = 0;         // of the widest line
  double height = 0;
  bool operator==(const WrapResult&) const = default;
};

// Items of their natural sizes flowing left to right in lines at most `maxWidth` wide (an item wider than that
// gets a line of its own), `spacing` apart within a line and `runSpacing` between lines; each item centred
// vertically in its line, each line aligned in `maxWidth` as asked.
WrapResult wrapLayout(const std::vector<Size>& items, double maxWidth, double spacing, double runSpacing,
                      WrapAlign align);

}  // namespace zelvo::layout
