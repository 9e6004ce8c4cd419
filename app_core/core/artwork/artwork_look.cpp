/*
 * Computes the measurements and colours of a drawn device from its finish, its state and the
 * theme's brightness. Nothing is painted here: each function returns plain values for a drawing
 * routine to use, and none keeps state. Sizes scale with the outer width or height and are mostly
 * held between limits, so that small and large drawings both stay legible. Gradients use
 * box-relative coordinates and need no size at all.
 */
#include "core/artwork/artwork_look.h"

#include <algorithm>

namespace zelvo::artwork {

using theme::Color;

namespace {

// The table is read through indexOf, so it needs one entry per tier in that same order; rimLift
// follows the same rule.
constexpr double finishFactor(ArtworkTier tier) {
  constexpr double factors[] = {0.034, 0.03, 0.025, 0.021};
  return factors[indexOf(tier)];
}

constexpr double rimLift(ArtworkTier tier) {
  constexpr double lifts[] = {0.26, 0.34, 0.46, 0.58};
  return lifts[indexOf(tier)];
}

bool hasThreeToneRim(ArtworkTier tier) { return tier == ArtworkTier::polished || tier == ArtworkTier::flagship; }

AlignedGradient diagonal(std::vector<GradientStop> stops) { return {-1, -1, 1, 1, std::move(stops)}; }

}  // namespace

AlignedGradient evenGradient(double fromX, double fromY, double toX, double toY, std::vector<Color> colors) {
  AlignedGradient gradient{fromX, fromY, toX, toY, {}};
  const auto count = colors.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Three colours land at 0, 0.5 and 1. A single colour sits at 0, which also avoids dividing by
    // zero, and an empty list gives no stops.
    gradient.stops.push_back({count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0, colors[i]});
  }
  return gradient;
}

FrameGeometry frameGeometry(ArtworkTier tier, double width, double height) {
  FrameGeometry frame;
  // With a factor of 0.03 and a width of 60 the bezel is 1.8, the outer radius 6.6, the screen
  // 56.4 wide and its radius 4.8.
  frame.bezel = std::clamp(finishFactor(tier) * width, 1.2, 2.6);
  frame.radius = std::clamp(0.11 * width, 5.0, 9.0);
  frame.screenX = frame.screenY = frame.bezel;
  // The bezel never drops below 1.2, so a tiny box could be narrower than its two bezels; the
  // opening then becomes zero instead of negative.
  frame.screenWidth = std::max(0.0, width - 2 * frame.bezel);
  frame.screenHeight = std::max(0.0, height - 2 * frame.bezel);
  frame.screenRadius = std::max(0.0, frame.radius - frame.bezel);
  if (tier == ArtworkTier::flagship) {
    frame.shadow = theme::BoxShadow{Color::fromArgb(0x8C000000), 0, 10, 18, -6};
  }
  return frame;
}

FrameColors frameColors(const DeviceArtwork& artwork, theme::Brightness brightness) {
  const bool lit = artwork.isLit();
  // The light theme's phone colour is chosen first, so there a phone has the same base whether lit
  // or not.
  const Color base = artwork.phone && brightness == theme::Brightness::light ? Color::fromArgb(0xFF7D8278)
                     : lit                                                   ? Color::fromArgb(0xFF212A16)
                                                                             : Color::fromArgb(0xFF161918);
  FrameColors colors;
  if (artwork.accentRim) {
    colors.rim = {kGold.withAlpha(0.55), kGold.withAlpha(0.25)};
  } else {
    const double lift = lit ? rimLift(artwork.tier) : 0.16;
    colors.rim.push_back(theme::lift(base, lift));
    // The middle tone gets half the top one's lift, for example 0.23 after 0.46; an unlit device
    // uses 0.16 and then 0.1.
    if (hasThreeToneRim(artwork.tier)) colors.rim.push_back(theme::lift(base, lit ? lift / 2 : 0.1));
    colors.rim.push_back(theme::shade(base, 0.38));
  }
  colors.bezelTop = theme::lift(base, lit ? 0.1 : 0.05);
  colors.bezelBottom = base;
  return colors;
}

AlignedGradient wallpaperOf(ArtworkTier tier) {
  switch (tier) {
    case ArtworkTier::standard:
      return evenGradient(0, -1, 0, 1, {Color::fromArgb(0xFF1B1F1E), Color::fromArgb(0xFF141716)});
    case ArtworkTier::lifted:
      return evenGradient(0, -1, 0, 1, {Color::fromArgb(0xFF20262A), Color::fromArgb(0xFF171B1E)});
    case ArtworkTier::polished:
      return diagonal({{0, Color::fromArgb(0xFF243035)}, {0.55, Color::fromArgb(0xFF171D20)},
                       {1, Color::fromArgb(0xFF121618)}});
    case ArtworkTier::flagship: {
      const Color warm = mix(Color::fromArgb(0xFF243035), kGold, 0.22);
      return diagonal({{0, warm}, {0.5, Color::fromArgb(0xFF161D20)}, {1, Color::fromArgb(0xFF0E1113)}});
    }
  }
  return {};
}

std::optional<AlignedGradient> glintOf(ArtworkTier tier) {
  if (!hasThreeToneRim(tier)) return std::nullopt;
  const Color white = Color::fromArgb(0xFFFFFFFF);
  // About 0.12 for the flagship and 0.08 for the polished finish. The outer stops are transparent
  // white, so the glint fades without changing hue.
  const double alpha = (tier == ArtworkTier::flagship ? 0x1F : 0x14) / 255.0;
  return diagonal({{0.28, white.withAlpha(0)}, {0.46, white.withAlpha(alpha)}, {0.64, white.withAlpha(0)}});
}

AlignedGradient darkGlass() {
  return diagonal({{0, Color::fromArgb(0xFF262A29)}, {0.45, Color::fromArgb(0xFF1C201F)},
                   {1, Color::fromArgb(0xFF181B1A)}});
}

AlignedGradient fallbackGlass() {
  // In a square box this runs about 15 degrees off the vertical.
  return {-0.26, -0.97, 0.26, 0.97,
          {{0, Color::fromArgb(0xFF243230)}, {0.55, Color::fromArgb(0xFF1A2422)}, {1, Color::fromArgb(0xFF131A19)}}};
}

// Dimming wins over the compact rule, so the two veils never add up: the first covers at about 55
// percent, the second at about 18.
std::optional<Color> veilOf(const DeviceArtwork& artwork, theme::Brightness brightness) {
  if (artwork.dimmed) return Color::fromArgb(0x8C000000);
  if (artwork.compact && artwork.phone && brightness == theme::Brightness::dark) return Color::fromArgb(0x2E000000);
  return std::nullopt;
}

// The size follows the width only between 45 and 65 units; outside that range it stays at 9 or 13.
double wallpaperClockSize(double width) { return std::clamp(0.2 * width, 9.0, 13.0); }
double wallpaperClockTop(double height) { return 0.085 * height; }

std::vector<PageDot> pageDots(double screenWidth, double screenHeight) {
  constexpr double size = 5, margin = 2;
  constexpr double step = size + 2 * margin;
  // Centres three steps of 9 and then skips the first margin. On a screen 100 wide the dots start
  // at 38.5, 47.5 and 56.5.
  const double left = (screenWidth - 3 * step) / 2 + margin;
  std::vector<PageDot> dots;
  for (int i = 0; i < 3; ++i) dots.push_back({left + i * step, screenHeight - 6 - size, size});
  return dots;
}

}  // namespace zelvo::artwork
