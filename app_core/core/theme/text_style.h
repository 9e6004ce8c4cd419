#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/theme/color.h"

namespace zelvo::theme {

struct FontVariation {
  std::string axis;  // "wght", "opsz"
  double value = 0;

  bool operator==(const FontVariation&) const = default;
};

struct FontFeature {
  std::string tag;  // "tnum"
  int value = 1;

  bool operator==(const FontFeature&) const = default;
};

// A text style as data; the ui layer turns it into Pango attributes. Extra leading is always split evenly
// above and below the glyphs.
struct TextStyle {
  std::string family;
  int weight = 400;   // 100 … 900
  double size = 14;   // logical pixels
  double height = 1;  // line height as a factor of `size`
  Color color;
  std::optional<double> letterSpacing;
  std::vector<FontVariation> variations;
  std::vector<FontFeature> features;
  bool underline = false;
  Color underlineColor;
  double underlineThickness = 1;

  double lineHeight() const { return size * height; }
  bool hasFeature(const std::string& tag) const;
  std::optional<double> variation(const std::string& axis) const;

  TextStyle withColor(Color newColor) const;
  // Keeps the line-height factor, as a style "at" another size does.
  TextStyle withSize(double newSize) const;
  TextStyle withLineHeight(double pixels) const;

  bool operator==(const TextStyle&) const = default;
};

}  // namespace zelvo::theme
