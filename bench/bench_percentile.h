#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value `at` percent of the way through the sorted samples (nearest rank, rounded down).
inline double benchPercentile(std::vector<double> values, double at) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(at / 100.0 * static_cast<double>(values.size() - 1));
  return values[index];
}
