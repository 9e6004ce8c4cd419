#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/artwork/artwork_look.h"
#include "core/models/phone_condition.h"
#include "core/theme/app_palette.h"
#include "core/theme/icons/icon_spec.h"

// Rules of the screens a drawn phone shows when it has no picture or is busy. Sizes come from the artwork's width.
namespace zelvo::artwork {

// The two colours of the drawn glass under a palette.
struct ArtworkGlass {
  theme::Color base;  // the glass
  theme::Color ink;   // marks drawn on it
  static ArtworkGlass of(theme::Brightness brightness);
};

// ---- Placeholder

// The phone's initial: the first character of the trimmed name (with its combining marks), upper-cased; "?" when
// the name is blank.
std::string placeholderInitial(std::string_view name);

struct PlaceholderLayout {
  bool blank = false;  // plain glass: a quiet placeholder of an offline phone
  double disc = 0;     // diameter
  double initialSize = 0;
  const IconSpec* mark = nullptr;  // on the 24 grid, stroked
  double markGap = 0;
  double markSize = 0;
  std::optional<std::string> caption;
  double captionGap = 0;
  double captionSize = 0;
};
double placeholderDisc(double width);
PlaceholderLayout placeholderLayout(models::PhoneCondition condition, double width, bool quiet);

// The condition marks; the maintenance mark is the icon set's gear.
const IconSpec& powerMark();
const IconSpec& clockMark();
const IconSpec& cardMark();
const IconSpec& padlockMark();

// ---- Robot (restarting)

double robotSide(double width);
// The eye openness at `t` of the 3200 ms blink loop: open, a quick close and open near the end.
double blinkOpenness(double t);
inline constexpr double kBlinkPeriodMs = 3200;
inline constexpr theme::Color kRobotColor = theme::Color::fromArgb(0xFF8C9290);

// ---- Spinner (starting)

inline constexpr double kSpinnerBox = 26;
inline constexpr double kSpinnerStroke = 2.4;
inline constexpr double kSpinnerStillSweep = 0.3;  // the share of the circle shown when motion is off

// ---- Wave (set up or busy) and filling gauge

// The level the wave rises to: from the percent when known, else the level handed over.
double waveTarget(std::optional<int> percent, double level);
double waveAmplitude(double screenHeight);
struct WaveLook {
  theme::Color glass;
  theme::Color water;
  double strength = 1;
};
WaveLook waveLookOf(theme::Brightness brightness);
struct WaveLayer {
  double shift = 0;
  double intensity = 1;
  double liftFactor = 0;  // times the amplitude
};
inline constexpr WaveLayer kBackWave{0.35, 0.6, -0.6};
inline constexpr WaveLayer kFrontWave{0, 1, 0};
struct Point {
  double x = 0, y = 0;
};
// The closed outline of one wave on a screen of `width` by `height`: (0, H), the crest points every 2 units, (W, H).
std::vector<Point> waveOutline(double width, double height, double level, double phase, WaveLayer layer);
// The wave's fill from bottom to top: the glass mixed toward the water.
struct WaveShade {
  theme::Color bottom;
  theme::Color top;
};
WaveShade waveShade(const WaveLook& look, WaveLayer layer);
inline constexpr double kWavePeriodMs = 2600;
inline constexpr double kStillWavePhase = 0.25;
inline constexpr double kGlideMs = 900;

// "<p>%"
std::string percentText(int percent);
double percentTextSize(double width);
bool waveShowsPercent(std::optional<int> percent, double width);
inline constexpr theme::Color kPercentOnDark = theme::Color::fromArgb(0xFFF4F1E8);

inline constexpr theme::Color kFillingGround = theme::Color::fromArgb(0xFF101312);
double fillingFraction(int percent);
WaveShade fillingShade();

// ---- Building sweep

inline constexpr double kSweepPeriodMs = 1800;
// The band of light at `v` of the loop, crossing from wholly off the left edge to wholly off the right one.
AlignedGradient sweepBand(double v);

// The moving values a screen is drawn with; the defaults are the still frame shown when motion is off.
struct ScreenMotion {
  double openness = 1;                 // robot's eyes
  std::optional<double> spinnerTurn;   // none: a still arc of kSpinnerStillSweep
  std::optional<double> waveLevel;     // none: the target level
  double wavePhase = kStillWavePhase;
  std::optional<double> fillFraction;  // none: the percent's fraction
  std::optional<double> sweep;         // none: the ground alone
};

// ---- Signal glyph, on a 48-unit grid

struct SignalArc {
  Point from, to;
  double radius = 0;
};
inline constexpr SignalArc kSignalOuterArc{{17.5, 22.5}, {30.5, 22.5}, 9.2};
inline constexpr SignalArc kSignalInnerArc{{20.8, 26.6}, {27.2, 26.6}, 4.6};
inline constexpr Point kSignalDot{24, 31.5};
inline constexpr double kSignalDotRadius = 2.8;
inline constexpr double kSignalStroke = 2.6;
inline constexpr double kSignalGrid = 48;
// The centre of the shorter arc from `from` to `to` drawn clockwise (on screen, y down) so that it bows upward.
Point arcCentre(const SignalArc& arc);

}  // namespace zelvo::artwork
