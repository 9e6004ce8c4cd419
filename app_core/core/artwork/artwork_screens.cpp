/*
 * Works out what a device's screen shows when there is no picture: a placeholder with an initial
 * and a mark, a wave of water with a percentage, a filling state or a moving band of light. Each
 * function maps its inputs to sizes, colours or points and leaves the painting to the caller.
 * Animation enters only through arguments such as phase, level and t, so the same arguments give
 * the same frame. The marks alone are kept, built once and then shared by reference.
 */
#include "core/artwork/artwork_screens.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "core/theme/icons/app_icons.h"
#include "core/util/trim.h"

namespace zelvo::artwork {

using models::PhoneCondition;
using theme::Color;

namespace {

// Marks that join the character before them: combining marks, variation selectors, the zero-width joiner.
bool extendsCharacter(gunichar c) {
  // The last range holds the emoji skin tones, which follow the emoji they tint.
  return g_unichar_ismark(c) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF);
}

}  // namespace

ArtworkGlass ArtworkGlass::of(theme::Brightness brightness) {
  if (brightness == theme::Brightness::dark) return {Color::fromArgb(0xFF121514), Color::fromArgb(0xFFA3A9A6)};
  return {Color::fromArgb(0xFFE6E8E2), Color::fromArgb(0xFF4F564C)};
}

std::string placeholderInitial(std::string_view name) {
  const std::string_view trimmed = trimWhitespace(name);
  // Validation has to come before the stepping below, because GLib's character functions expect
  // valid UTF-8. Blank and invalid names both give "?".
  if (trimmed.empty() || !g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) return "?";
  const char* start = trimmed.data();
  const char* end = start + trimmed.size();
  const char* next = g_utf8_next_char(start);
  bool joined = false;
  while (next < end) {
    const gunichar c = g_utf8_get_char(next);
    // After a zero-width joiner the next character is taken whatever it is, so an emoji built from
    // several stays whole. An "e" followed by a combining accent and then "a" stops before the
    // "a".
    if (!joined && !extendsCharacter(c)) break;
    joined = c == 0x200D;
    next = g_utf8_next_char(next);
  }
  // Upper-casing may lengthen the text, as "ß" becomes "SS", so the result can be more than one
  // letter.
  gchar* upper = g_utf8_strup(start, next - start);
  std::string initial(upper);
  g_free(upper);
  return initial;
}

double placeholderDisc(double width) {
  // The lower limit shrinks with narrow widths so that the disc still fits: width 30 gives 21.6
  // and not 26. Width 100 gives 34, and width 200 stops at 64.
  const double low = std::min(0.72 * width, 26.0);
  return std::clamp(0.34 * width, low, std::max(low, 64.0));
}

const IconSpec& powerMark() {
  // Static because layouts store a pointer to the mark, which must outlive the call.
  static const IconSpec mark{{iconPath(IconPaint::stroke, "M12 3.5v8"), iconPath(IconPaint::stroke, "M7 6.2a8 8 0 1 0 10 0")}};
  return mark;
}

const IconSpec& clockMark() { return icons::clock; }

const IconSpec& cardMark() {
  static const IconSpec mark{
      {iconRect(IconPaint::stroke, 3.5, 5.5, 17, 13, 3), iconPath(IconPaint::stroke, "M3.5 10h17")}};
  return mark;
}

const IconSpec& padlockMark() {
  static const IconSpec mark{
      {iconRect(IconPaint::stroke, 5, 8, 14, 10, 2), iconPath(IconPaint::stroke, "M9 8V6.5a3 3 0 0 1 6 0V8")}};
  return mark;
}

// Sizes derive from the disc, so the parts keep their proportions: at width 100 the disc is 34,
// the initial 15.64 and a mark 12, raised from 11.56. A condition brings either a mark or a
// caption, not both, and a quiet offline phone gets neither, nor a disc.
PlaceholderLayout placeholderLayout(PhoneCondition condition, double width, bool quiet) {
  PlaceholderLayout layout;
  if (quiet && condition == PhoneCondition::offline) {
    layout.blank = true;
    return layout;
  }
  const double d = placeholderDisc(width);
  layout.disc = d;
  layout.initialSize = 0.46 * d;
  switch (condition) {
    case PhoneCondition::offline:
      layout.mark = &powerMark();
      break;
    case PhoneCondition::expired:
      layout.mark = &clockMark();
      break;
    case PhoneCondition::maintenance:
      layout.mark = &icons::gear;
      break;
    case PhoneCondition::unpaid:
      layout.mark = &cardMark();
      break;
    case PhoneCondition::suspended:
      layout.mark = &padlockMark();
      break;
    case PhoneCondition::online:
      if (width >= 96) layout.caption = "No picture yet";
      break;
    default:
      break;
  }
  if (layout.mark) {
    layout.markGap = 0.32 * d;
    layout.markSize = std::clamp(0.34 * d, 12.0, 20.0);
  }
  if (layout.caption) {
    layout.captionGap = 0.3 * d;
    layout.captionSize = std::clamp(0.08 * width, 10.0, 12.5);
  }
  return layout;
}

double robotSide(double width) { return std::clamp(0.42 * width, 26.0, 96.0); }

double blinkOpenness(double t) {
  if (t < 0.86 || t > 0.95) return 1;
  if (t <= 0.9) return 1 - (t - 0.86) / 0.04 * 0.9;
  return (t - 0.9) / 0.05 * 0.9 + 0.1;
}

double waveTarget(std::optional<int> percent, double level) {
  if (!percent) return level;
  // Keeps some water visible at 0 percent (0.04) and some room above it at 100 (0.96); 50 percent
  // gives exactly 0.5. Without a percentage the given level passes through unchanged.
  return std::clamp(*percent / 100.0 * 0.92 + 0.04, 0.04, 0.96);
}

double waveAmplitude(double screenHeight) { return std::clamp(0.012 * screenHeight, 2.0, 6.0); }

WaveLook waveLookOf(theme::Brightness brightness) {
  if (brightness == theme::Brightness::light) return {Color::fromArgb(0xFFE6E8E2), Color::fromArgb(0xFF55604D), 1};
  return {Color::fromArgb(0xFF121514), Color::fromArgb(0xFFFFFFFF), 0.5};
}

// Traces from the bottom left corner along the surface to the bottom right, ready to be closed and
// filled. Since y grows downwards, level 0.5 on a height of 200 puts the surface around 100.
std::vector<Point> waveOutline(double width, double height, double level, double phase, WaveLayer layer) {
  const double top = (1 - level) * height;
  const double amplitude = waveAmplitude(height);
  const double lift = layer.liftFactor * amplitude;
  std::vector<Point> points{{0, height}};
  // Runs past the right edge so that the two-unit steps leave no gap there when the width is not a
  // multiple of two.
  for (double x = 0; x <= width + 2; x += 2) {
    // About 1.6 waves fit the width. Raising the phase by 1 adds a full turn, so an animation can
    // wrap there without a jump.
    const double angle = (x / width * 1.6 + phase + layer.shift) * 2 * M_PI;
    points.push_back({x, top + lift + std::sin(angle) * amplitude});
  }
  points.push_back({width, height});
  return points;
}

WaveShade waveShade(const WaveLook& look, WaveLayer layer) {
  // With intensity 1 and strength 0.5 the two shades take 10 and 6 percent of the water colour.
  return {mix(look.glass, look.water, 0.2 * layer.intensity * look.strength),
          mix(look.glass, look.water, 0.12 * layer.intensity * look.strength)};
}

std::string percentText(int percent) { return std::to_string(percent) + "%"; }
double percentTextSize(double width) { return std::clamp(0.17 * width, 11.0, 22.0); }
bool waveShowsPercent(std::optional<int> percent, double width) { return percent && width >= 40; }

double fillingFraction(int percent) { return std::clamp(percent / 100.0, 0.0, 1.0); }

WaveShade fillingShade() {
  const Color white = Color::fromArgb(0xFFFFFFFF);
  return {mix(kFillingGround, white, 0.2), mix(kFillingGround, white, 0.12)};
}

AlignedGradient sweepBand(double v) {
  const Color clear = Color::fromArgb(0x00000000);
  // As v goes from 0 to 1 the horizontal span moves from −2…−1 to 2…3, carrying the band from left
  // to right. The fixed vertical span keeps it slanted.
  return evenGradient(4 * v - 2, -1, 4 * v - 1, 1, {clear, kGold.withAlpha(0.16), clear});
}

Point arcCentre(const SignalArc& arc) {
  const double halfChord = std::hypot(arc.to.x - arc.from.x, arc.to.y - arc.from.y) / 2;
  // By Pythagoras, half a chord of 3 and a radius of 5 give a depth of 4. A radius shorter than
  // half the chord gives 0, placing the centre on the chord instead of taking the root of a
  // negative number.
  const double depth = std::sqrt(std::max(0.0, arc.radius * arc.radius - halfChord * halfChord));
  // The chords are level, so the centre lies straight below the chord's middle.
  return {(arc.from.x + arc.to.x) / 2, (arc.from.y + arc.to.y) / 2 + depth};
}

}  // namespace zelvo::artwork
