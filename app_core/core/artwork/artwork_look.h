#pragma once

#include <optional>
#include <vector>

#include "core/artwork/device_artwork.h"
#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/shadows.h"

namespace zelvo::artwork {

struct GradientStop {
  double offset = 0;
  theme::Color color;
  bool operator==(const GradientStop&) const = default;
};

// A linear gradient between two points of a box, each axis running from −1 (left or top edge) to 1 (right or
// bottom edge), so the same gradient fits any box.
struct AlignedGradient {
  double fromX = 0, fromY = -1, toX = 0, toY = 1;
  std::vector<GradientStop> stops;
  bool operator==(const AlignedGradient&) const = default;
};

// Colours spread evenly from the first point to the second.
AlignedGradient evenGradient(double fromX, double fromY, double toX, double toY, std::vector<theme::Color> colors);

// The body's rim, bezel and screen opening for a finish and an outer size.
struct FrameGeometry {
  double bezel = 0;   // the frame on each side, the one-unit rim included
  double radius = 0;  // outer corners
  double screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
  double screenRadius = 0;
  std::optional<theme::BoxShadow> shadow;  // flagship only
};
FrameGeometry frameGeometry(ArtworkTier tier, double width, double height);

struct FrameColors {
  std::vector<theme::Color> rim;  // top to bottom, evenly spread
  theme::Color bezelTop;
  theme::Color bezelBottom;
};
FrameColors frameColors(const DeviceArtwork& artwork, theme::Brightness brightness);

// The idle wallpaper of a finish, and the glint the two finest finishes lay over it.
AlignedGradient wallpaperOf(ArtworkTier tier);
std::optional<AlignedGradient> glintOf(ArtworkTier tier);
// The glass of a screen that is off, and of a picture that cannot be decoded (also the drawn home screen's).
AlignedGradient darkGlass();
AlignedGradient fallbackGlass();

// The veil over the picture (or its fallback glass), if any.
std::optional<theme::Color> veilOf(const DeviceArtwork& artwork, theme::Brightness brightness);

// The wallpaper's clock: size, top edge and colour.
double wallpaperClockSize(double width);
double wallpaperClockTop(double height);
inline constexpr theme::Color kWallpaperClockColor = theme::Color::fromArgb(0xEBFFFFFF);
// Three page dots, 5 wide with 2 either side, their bottom 6 above the screen's bottom.
struct PageDot {
  double x = 0, y = 0, size = 5;
};
std::vector<PageDot> pageDots(double screenWidth, double screenHeight);
inline constexpr theme::Color kPageDotColor = theme::Color::fromArgb(0x80F4F1E8);

// From `from` (t = 0) to `to` (t = 1), component-wise.
constexpr theme::Color mix(theme::Color from, theme::Color to, double t) {
  return {from.red + (to.red - from.red) * t, from.green + (to.green - from.green) * t,
          from.blue + (to.blue - from.blue) * t, from.alpha + (to.alpha - from.alpha) * t};
}

inline constexpr theme::Color kGold = theme::Color::fromArgb(0xFFD2B667);

}  // namespace zelvo::artwork
