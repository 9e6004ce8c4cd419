#pragma once

namespace zelvo::devices {

// The phone page's arrangement, from the widths and heights it is given.

inline constexpr double kPhonePageWideFrom = 760;   // body: picture column beside the tools; bar: facts in the bar
inline constexpr double kPhoneToolsSideFrom = 560;  // the two tool groups side by side
inline constexpr double kPhoneBarLabelFrom = 620;   // the Back button keeps its label
inline constexpr double kNarrowPictureWidth = 124;

struct PhoneBodyLayout {
  bool wide = false;
  double pictureWidth = kNarrowPictureWidth;
  bool factsBesidePicture = true;  // else the facts stand in the top bar

  bool operator==(const PhoneBodyLayout&) const = default;
};
// `heightPerWidth` is the drawn phone's height per unit of width.
PhoneBodyLayout phoneBodyLayout(double width, double height, double heightPerWidth);

inline bool toolsSideBySide(double width) { return width >= kPhoneToolsSideFrom; }

struct PhoneBarLayout {
  bool backLabel = false;
  double nameWidth = 80;
  bool facts = false;

  bool operator==(const PhoneBarLayout&) const = default;
};
// `backWidth(label)` is the Back button's width with or without its label.
PhoneBarLayout phoneBarLayout(double barWidth, double backWithLabel, double backIconOnly);

}  // namespace zelvo::devices
