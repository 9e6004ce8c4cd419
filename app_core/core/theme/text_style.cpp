/*
 * Looks up font features and variations by name and derives changed copies of a style, leaving the
 * original untouched.
 */
#include "core/theme/text_style.h"

#include <algorithm>

namespace zelvo::theme {

bool TextStyle::hasFeature(const std::string& tag) const {
  return std::ranges::any_of(features, [&](const FontFeature& feature) { return feature.tag == tag; });
}

std::optional<double> TextStyle::variation(const std::string& axis) const {
  const auto found = std::ranges::find(variations, axis, &FontVariation::axis);
  // None tells an axis that is not set from one set to 0.
  if (found == variations.end()) return std::nullopt;
  return found->value;
}

TextStyle TextStyle::withColor(Color newColor) const {
  TextStyle copy = *this;
  copy.color = newColor;
  return copy;
}

TextStyle TextStyle::withSize(double newSize) const {
  TextStyle copy = *this;
  copy.size = newSize;
  return copy;
}

TextStyle TextStyle::withLineHeight(double pixels) const {
  TextStyle copy = *this;
  // The height is a factor, so 21 px at size 14 is stored as 1.5; a size of zero or less would
  // make the division meaningless.
  copy.height = size > 0 ? pixels / size : 1;
  return copy;
}

}  // namespace zelvo::theme
