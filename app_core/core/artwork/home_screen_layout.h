#pragma once

#include <vector>

namespace zelvo::artwork {

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// The drawn Android home screen laid out in a box of `width` by `height`: fixed sizes, only the app cells follow
// the width.
struct HomeScreenLayout {
  Box statusBar;  // the clock at its start, the battery at its end
  Box battery;
  double bigClockTop = 0;
  double dateGap = 0;
  struct AppCell {
    Box icon;
    Box label;
  };
  std::vector<AppCell> apps;
  Box dock;
  std::vector<Box> dockIcons;
};
HomeScreenLayout homeScreenLayout(double width, double height);

inline constexpr double kHomeStatusSize = 11.5;
inline constexpr double kHomeClockSize = 54;
inline constexpr double kHomeClockSpacing = -1.08;
inline constexpr double kHomeDateSize = 13;
inline constexpr double kHomeAppRadius = 13;
inline constexpr double kHomeLabelRadius = 3;
inline constexpr double kHomeDockRadius = 20;
inline constexpr double kHomeDockIconRadius = 14;

}  // namespace zelvo::artwork
