#pragma once

#include <cstdint>

namespace zelvo::theme {

// An sRGB colour with straight (not premultiplied) alpha, each component a fraction 0..1. Kept in fractions so
// that mixes and shadow opacities are not quantised before drawing; argb() gives the 32-bit form.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  static constexpr Color fromArgb(std::uint32_t argb) {
    return {((argb >> 16) & 0xFFu) / 255.0, ((argb >> 8) & 0xFFu) / 255.0, (argb & 0xFFu) / 255.0,
            ((argb >> 24) & 0xFFu) / 255.0};
  }

  constexpr std::uint32_t argb() const {
    return byteOf(alpha) << 24 | byteOf(red) << 16 | byteOf(green) << 8 | byteOf(blue);
  }

  // Replaces the alpha; it does not multiply it.
  constexpr Color withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }
  // Multiplies the alpha, for translucent washes of a colour that may itself be translucent.
  constexpr Color withAlphaScaled(double factor) const { return {red, green, blue, alpha * factor}; }

  bool operator==(const Color&) const = default;

 private:
  static constexpr std::uint32_t byteOf(double fraction) {
    const double clamped = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
    return static_cast<std::uint32_t>(clamped * 255.0 + 0.5);
  }
};

// A vertical linear gradient from the top centre to the bottom centre of the painted box.
struct VerticalGradient {
  Color top;
  Color bottom;

  bool operator==(const VerticalGradient&) const = default;
};

}  // namespace zelvo::theme
