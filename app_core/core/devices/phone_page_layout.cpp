/*
 * Turns the sizes the phone page is given into fixed choices for its body and its top bar, with no
 * state between calls.
 */
#include "core/devices/phone_page_layout.h"

#include <algorithm>

namespace zelvo::devices {

PhoneBodyLayout phoneBodyLayout(double width, double height, double heightPerWidth) {
  // The ratio test also guards the division below. Either failure gives the struct's defaults, the
  // narrow layout.
  if (width < kPhonePageWideFrom || heightPerWidth <= 0) return {};
  // The picture takes the height left beside the bar's and the primary column's room.
  const double picture = std::clamp((height - 48 - 114) / heightPerWidth, 150.0, 270.0);
  // At height 600 and ratio 2 the picture is (600 - 162) / 2 = 219 wide; at height 800 the result,
  // 319, is held to 270.
  return {.wide = true, .pictureWidth = picture, .factsBesidePicture = false};
}

PhoneBarLayout phoneBarLayout(double barWidth, double backWithLabel, double backIconOnly) {
  PhoneBarLayout layout;
  layout.backLabel = barWidth >= kPhoneBarLabelFrom;
  layout.facts = barWidth >= kPhonePageWideFrom;
  const double back = layout.backLabel ? backWithLabel : backIconOnly;
  // With an 800 wide bar and a labelled button of 100, the name gets 800 - 100 - 48 - 250 = 402.
  // It never drops below 80, even if the bar is too narrow for that.
  layout.nameWidth = std::max(80.0, barWidth - back - 48 - (layout.facts ? 250 : 0));
  return layout;
}

}  // namespace zelvo::devices
