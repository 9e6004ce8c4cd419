/*
 * Holds the two constant palettes and the colour arithmetic behind gradients, borders and surface
 * shading. The palettes are compile-time constants, so they can be read during static
 * initialisation. Whether a sheen brightens or darkens is decided by comparing the luminance of
 * the surface and the page, not by the brightness flag.
 */
#include "core/theme/app_palette.h"

#include <cmath>

namespace zelvo::theme {
namespace {

constexpr Color c(std::uint32_t argb) { return Color::fromArgb(argb); }

// Designated initialisers must keep the declaration order of AppPalette. A colour left out would
// still compile and become transparent black. The first two hex digits are alpha: 0x12FFFFFF is
// white at 18/255, about 7%.
constexpr AppPalette kDark{
    .brightness = Brightness::dark,
    .bg = c(0xFF0E1309),
    .surface1 = c(0xFF141A0C),
    .surface2 = c(0xFF19200F),
    .surface3 = c(0xFF212A16),
    .navSurface = c(0xFF0A0E06),
    .divider = c(0xFF1F2714),
    .border = c(0xFF616D51),
    .borderStrong = c(0xFF737C62),
    .accent = c(0xFFD2B667),
    .accentSubtleSolid = c(0xFF3B3A22),
    .accentTint = c(0xFF1D1E12),
    .onAccent = c(0xFF1B2113),
    .textPrimary = c(0xFFF4F1E8),
    .textSecondary = c(0xFFC6C9B5),
    .textMuted = c(0xFFB0B69F),
    .textDisabled = c(0xFF79806A),
    .online = c(0xFF8CC077),
    .warning = c(0xFFE2914A),
    .error = c(0xFFDE897E),
    .offline = c(0xFF99A08D),
    .maintenance = c(0xFFE0C87F),
    .track = c(0x12FFFFFF),
    .trackStrong = c(0x24FFFFFF),
    .scrim = c(0x80000000),
    .shimmer = c(0xFF36402A),
    .edgeLit = c(0x14FFFFFF),
    .edgeLitStrong = c(0x24FFFFFF),
    .shadowStrength = 1.0,
    .glowStrength = 1.0,
};

// The scrim is weaker here than in the dark palette: 0x4D is about 30% black, 0x80 about 50%.
constexpr AppPalette kLight{
    .brightness = Brightness::light,
    .bg = c(0xFFFFFFFF),
    .surface1 = c(0xFFF4F3EF),
    .surface2 = c(0xFFECEAE4),
    .surface3 = c(0xFFE3E0D8),
    .navSurface = c(0xFFF9F8F5),
    .divider = c(0xFFE6E3DC),
    .border = c(0xFF85826F),
    .borderStrong = c(0xFF76836A),
    .accent = c(0xFF2D3A1F),
    .accentSubtleSolid = c(0xFFE3EEDC),
    .accentTint = c(0xFFF2F8EF),
    .onAccent = c(0xFFFFFFFF),
    .textPrimary = c(0xFF2D3A1F),
    .textSecondary = c(0xFF3A4A2A),
    .textMuted = c(0xFF4A5A3B),
    .textDisabled = c(0xFF77806B),
    .online = c(0xFF2F5A26),
    .warning = c(0xFF8A4A12),
    .error = c(0xFF8C332C),
    .offline = c(0xFF495244),
    .maintenance = c(0xFF3E5029),
    .track = c(0x14000000),
    .trackStrong = c(0x1F000000),
    .scrim = c(0x4D000000),
    .shimmer = c(0xFFF9F8F5),
    .edgeLit = c(0x59FFFFFF),
    .edgeLitStrong = c(0x8CFFFFFF),
    .shadowStrength = 0.3,
    .glowStrength = 0.45,
};

// Undoes the sRGB transfer curve, so a stored 0.5 counts as about 0.214 of full light.
double linearChannel(double channel) {
  return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The amount is not clamped: 0 gives `from`, 1 gives `to`, and values outside that range
// overshoot.
double toward(double from, double to, double amount) { return from + (to - from) * amount; }

}  // namespace

const AppPalette& AppPalette::dark() { return kDark; }
const AppPalette& AppPalette::light() { return kLight; }

// True for the dark palette, where surface1 is brighter than bg; false for the light one, whose bg
// is pure white.
bool AppPalette::isRaised() const { return relativeLuminance(surface1) > relativeLuminance(bg); }

// The bottom keeps the plain colour; the change is confined to the top edge.
VerticalGradient AppPalette::sheen(Color color, double amount) const {
  return {isRaised() ? lift(color, amount) : shade(color, amount), color};
}

VerticalGradient AppPalette::litBorder(Color base, Color light) const { return {sourceOver(light, base), base}; }

// The weights add up to 1, so black gives 0 and white gives 1.
double relativeLuminance(Color color) {
  return 0.2126 * linearChannel(color.red) + 0.7152 * linearChannel(color.green) + 0.0722 * linearChannel(color.blue);
}

// Alpha moves too: lifting a colour of alpha 0.5 by 0.1 gives alpha 0.55.
Color lift(Color color, double amount) {
  return {toward(color.red, 1, amount), toward(color.green, 1, amount), toward(color.blue, 1, amount),
          toward(color.alpha, 1, amount)};
}

Color shade(Color color, double amount) {
  return {toward(color.red, 0, amount), toward(color.green, 0, amount), toward(color.blue, 0, amount),
          toward(color.alpha, 1, amount)};
}

Color sourceOver(Color top, Color below) {
  const double alpha = top.alpha + below.alpha * (1 - top.alpha);
  // Two fully transparent colours would otherwise divide by zero in the mix below.
  if (alpha <= 0) return {};
  const auto mix = [&](double upper, double lower) {
    // Weights each channel by its alpha, then divides by the combined alpha because Color stores
    // straight alpha. White at 0.5 over opaque black gives channels of 0.5 and alpha 1.
    return (upper * top.alpha + lower * below.alpha * (1 - top.alpha)) / alpha;
  };
  return {mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue), alpha};
}

}  // namespace zelvo::theme
