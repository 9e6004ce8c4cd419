#pragma once

#include <optional>

#include "core/theme/text_style.h"

namespace zelvo::theme {

struct BodyOptions {
  std::optional<Color> color;  // default textPrimary
  std::optional<double> letterSpacing;
  bool tabular = false;  // figures of equal width ("tnum")
};
struct DisplayOptions {
  std::optional<double> letterSpacing;
};
struct MonoOptions {
  std::optional<Color> color;  // default textSecondary
};

// The type scale. Every getter builds its style anew from the current palette, so a palette swap shows at the
// next rebuild.
class AppText {
 public:
  AppText() = delete;

  // The three builders, for one-off styles: the interface sans ("Sora"), the display serif ("Fraunces", its
  // optical size following the font size within 9..144) and the monospace ("SpaceMono").
  static TextStyle bodyFace(int weight, double size, double lineHeight, BodyOptions options = {});
  static TextStyle displayFace(int weight, double size, double lineHeight, DisplayOptions options = {});
  static TextStyle monoFace(double size, double lineHeight, MonoOptions options = {});

  static TextStyle displaySm();
  static TextStyle title();
  static TextStyle titleSm();
  static TextStyle titleXs();
  static TextStyle heading();
  static TextStyle headingSm();
  static TextStyle headingXs();
  static TextStyle body();
  static TextStyle bodySm();
  static TextStyle bodyXs();
  static TextStyle caption();
  static TextStyle footnote();
  static TextStyle rowTitle();
  static TextStyle label();
  static TextStyle labelStrong();
  static TextStyle meta();
  static TextStyle metaXs();
  static TextStyle sectionLabel();
  static TextStyle eyebrow();
  static TextStyle micro();
  static TextStyle badge();
  static TextStyle chip();
  static TextStyle buttonSm();
  static TextStyle button();
  static TextStyle buttonLg();
  static TextStyle dataS();
  static TextStyle dataM();
  static TextStyle dataL();
  static TextStyle dataXL();
  static TextStyle code();
  static TextStyle codeXs();

  static TextStyle link();
  static TextStyle link(const TextStyle& base);
};

// For text on the phone artwork and video, which stay dark in both palettes: in the light palette the three
// text roles become their dark-palette values; any other colour is kept.
TextStyle onDevice(const TextStyle& style);

}  // namespace zelvo::theme
