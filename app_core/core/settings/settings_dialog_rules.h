#pragma once

#include <optional>

namespace zelvo::settings {

inline constexpr double kSettingsRailWidth = 232;
inline constexpr double kSettingsRailFromWidth = 700;
inline constexpr double kSettingsMinHeight = 320;
inline constexpr double kSettingsDefaultMaxHeight = 660;

// The horizontal shift that leans the card toward the centre of the shell's pane, keeping at least 28 to the
// window's edges; 0 without a laid-out pane.
double settingsContentShift(double windowWidth, std::optional<double> paneCentreX, double maxWidth = 880);

// The rail and its search from an inner width of 700; tabs below.
constexpr bool settingsShowsRail(double innerWidth) { return innerWidth >= kSettingsRailFromWidth; }

// One measurement of the wanted card height: the card's height now and how much more (or less) its scrolling
// content asks for. None when it moved by less than 1 from the fitted height; the first fit applies at once,
// later ones animate.
struct HeightFit {
  double height = 0;
  bool animate = false;
  bool operator==(const HeightFit&) const = default;
};
std::optional<HeightFit> nextHeightFit(std::optional<double> fitted, double currentHeight, double extra,
                                       double maxHeight);

// The section header goes while a page stands on top of the support home.
constexpr bool settingsHeaderHidden(bool supportShown, bool pageOnTop) { return supportShown && pageOnTop; }

}  // namespace zelvo::settings
