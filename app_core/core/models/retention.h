#pragma once

#include <string_view>

namespace zelvo {

// How long a phone's data is kept after its paid time ends without renewal.
enum class Retention { none, day, week };

// Days kept; below 1 nothing is kept.
constexpr int retentionDays(Retention retention) {
  switch (retention) {
    case Retention::day:
      return 1;
    case Retention::week:
      return 7;
    case Retention::none:
      break;
  }
  return 0;
}

constexpr std::string_view retentionLabel(Retention retention) {
  switch (retention) {
    case Retention::day:
      return "1 day";
    case Retention::week:
      return "7 days";
    case Retention::none:
      break;
  }
  return {};
}

}  // namespace zelvo
