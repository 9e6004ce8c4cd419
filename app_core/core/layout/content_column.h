#pragma once

#include <optional>

namespace zelvo::layout {

// Where a centred column of at most `maxWidth` stands in `available` pixels: narrower space is used whole.
struct ColumnSpan {
  int x;
  int width;
  bool operator==(const ColumnSpan&) const = default;
};

constexpr ColumnSpan contentColumnSpan(int available, std::optional<int> maxWidth) {
  if (available <= 0) return {0, 0};
  if (!maxWidth || *maxWidth >= available) return {0, available};
  int width = *maxWidth < 0 ? 0 : *maxWidth;
  return {(available - width) / 2, width};
}

}  // namespace zelvo::layout
