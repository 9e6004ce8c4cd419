#pragma once

#include <optional>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"

namespace zelvo::theme {

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const Box&) const = default;
};

inline constexpr double kFocusRingStroke = 2;
inline constexpr double kDisabledFadeMs = 80;

// The outline the focus ring's 2 px stroke is centred on, for a surface of width × height at the origin: grown by
// gap + 1 for gaps of zero or more, shrunk by |gap| + 1 for negative ones, so the ring's inner edge lies `gap`
// outside the surface (or its outer edge |gap| inside it).
Box focusRingOutline(double width, double height, double gap);
double focusRingRadius(double radius, double gap);

// The opacity of a disabled surface's content: dimmer under the dark palette.
double disabledOpacity(Brightness brightness);
// A disabled primary button fades on its own before the surface's dimming.
inline constexpr double kPrimaryDisabledOpacity = 0.45;

// The tint behind a hovered surface: textPrimary at 5 %, 8 % while also pressed; none without hover.
std::optional<Color> hoverTint(const AppPalette& palette, bool hovered, bool pressed);

// Only a mouse press whose buttons are exactly the secondary one is a right click. `heldMask` holds the buttons
// already down before this press (bit n-1 for button n).
bool isRightClickPress(bool fromMouse, unsigned button, unsigned heldMask);

// The look shared by chips and choice pills.
struct ChipDecoration {
  std::optional<VerticalGradient> fill;
  Color border;
  double borderWidth = 1;
  double radius = 99;

  bool operator==(const ChipDecoration&) const = default;
};

class ChipLook {
 public:
  ChipLook() = delete;
  static ChipDecoration decoration(bool selected, const AppPalette& palette, bool unavailable = false);
  static Color ink(bool selected, const AppPalette& palette, bool unavailable = false);
};

// The on/off switch: 44 × 26, a 20 px thumb inset 3 px.
struct SwitchLook {
  std::optional<VerticalGradient> trackFill;
  std::optional<Color> trackBorder;  // 1.5 px
  Color thumb;
};
inline constexpr double kSwitchWidth = 44;
inline constexpr double kSwitchHeight = 26;
inline constexpr double kSwitchThumb = 20;
inline constexpr double kSwitchInset = 3;
SwitchLook switchLook(bool on, const AppPalette& palette);
// The thumb's left edge at `progress` (0 off, 1 on).
double switchThumbX(double progress);

// The colour an AppTextButton draws in: the palette's accent counts as no colour (textPrimary).
Color textButtonColor(std::optional<Color> requested, const AppPalette& palette);

// The outline of an icon button: the marker 0x00FEFEFE stands for the palette's border role.
inline constexpr Color kBorderRoleMarker = Color::fromArgb(0x00FEFEFE);
std::optional<Color> iconButtonBorder(std::optional<Color> outline, const AppPalette& palette);

}  // namespace zelvo::theme
