#pragma once

#include <cstdint>

namespace zelvo {

// A colour as the icon painter takes it: straight (not premultiplied) channels from 0 to 1.
// Kept apart from the palette so icons can be painted with any colour a caller holds.
struct IconRgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // From 32-bit ARGB, the form the palette's colours are written in.
  static constexpr IconRgba fromArgb(std::uint32_t argb) {
    return {((argb >> 16) & 0xFFu) / 255.0, ((argb >> 8) & 0xFFu) / 255.0, (argb & 0xFFu) / 255.0,
            ((argb >> 24) & 0xFFu) / 255.0};
  }

  constexpr IconRgba withAlphaScaled(double factor) const { return {red, green, blue, alpha * factor}; }

  bool operator==(const IconRgba&) const = default;
};

}  // namespace zelvo
