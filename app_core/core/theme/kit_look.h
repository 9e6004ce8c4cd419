#pragma once

#include <optional>
#include <vector>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"

namespace zelvo::theme {

// ---- Check box
// What a check box shows: the check mark when ticked (also when ticked and partial), the bar when only partial.
enum class CheckMark { none, check, bar };
CheckMark checkMarkOf(bool value, bool partial);
inline bool isCheckBoxMarked(bool value, bool partial) { return value || partial; }
inline double checkBoxRadius(double size) { return 0.28 * size; }
inline double checkMarkSize(double size) { return 0.72 * size; }
inline int checkBoxTapSize(double size) { return static_cast<int>(size) + 14; }

// ---- Circle action and action tile
// The disc's wash of textPrimary: 7.5 % (dark) or 6 % (light), 5 % more while hovered.
double circleActionWash(Brightness brightness, bool hovered);
inline constexpr double kCircleActionDisc = 52;
inline constexpr double kCircleActionHoverScale = 1.07;
inline constexpr double kActionTileDisc = 46;

// ---- Settings rows and groups
inline constexpr double kValueMaxWidth = 150;
double settingsRowMinHeight(bool hasSubtitle);
// A title colour equal to the accent counts as none.
Color rowLabelColor(std::optional<Color> titleColor, const AppPalette& palette);

// The kinds of a group's children that decide where its dividers start.
enum class GroupChild { rowWithIcon, rowWithoutIcon, viewAll, other };
// 44 (16 + 28) when every child but the view-all rows is a row with an icon, and there is one; else 16.
double dividerInset(const std::vector<GroupChild>& children);
inline constexpr double kDividerRightInset = 16;

// How far the back chip's tap target reaches beyond its 36 px face.
double backChipOverhang();

// ---- Indicators
inline double meterFraction(double value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }
inline double signalBarHeight(int index) { return 5 + 3 * index; }
inline bool signalBarLit(int index, int level) { return index < level; }
// The centre of the shimmer's bright band at t (0..1 of its 1.6 s sweep), on an axis where −1 is the child's left
// edge and +1 its right edge.
inline double shimmerCentre(double t) { return 3 * t - 1.5; }
// A status dot glows unless it shows the offline colour.
inline bool statusDotGlows(Color color, const AppPalette& palette) { return color != palette.offline; }

}  // namespace zelvo::theme
