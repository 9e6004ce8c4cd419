#pragma once

#include <optional>
#include <string>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/text_style.h"

namespace zelvo::theme {

struct Insets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const Insets&) const = default;
};

// Insets that centre one line of `style` in a box `boxHeight` high (a 1 px border above and below): the line is
// the style's size (14 when unset) times its height factor (1.2 when unset).
Insets fieldPadding(std::optional<double> size, std::optional<double> heightFactor, double boxHeight,
                    double left = 0);
Insets fieldPadding(const TextStyle& style, double boxHeight, double left = 0);

inline constexpr double kFieldHeight = 52;
inline constexpr double kFieldRadius = 14;

// The text's insets inside the field's box, single-line or multi-line, with the floating label shown or not.
Insets fieldContentInsets(bool multiLine, bool floating);

// The label that floats at the top of the box once the field holds text: the label, else the hint.
std::optional<std::string> floatingText(const std::optional<std::string>& label, const std::optional<std::string>& hint,
                                        bool hideLabel, bool hasText);

// The field's name for assistive technology: the label; without one, the hint once the field holds text
// (while empty the hint is read as the hint).
std::optional<std::string> fieldAccessibleName(const std::optional<std::string>& label,
                                               const std::optional<std::string>& hint, bool hasText);

// The box's border and focus glow.
struct FieldOutline {
  Color border;
  std::optional<Color> glow;  // spread 3, no blur
  bool operator==(const FieldOutline&) const = default;
};
FieldOutline fieldOutline(const AppPalette& palette, bool hasError, bool focused);
// The look `t` (0 … 1) of the way from `from` to `to`, channel by channel; a glow that comes or goes fades in or out
// in its own colour.
FieldOutline lerpOutline(const FieldOutline& from, const FieldOutline& to, double t);
// How long a change of the box's height or look takes, linearly.
inline constexpr int kFieldChangeMs = 120;

// The counter under a limited field: shown from 80 % of the limit, in the warning colour at or past it.
struct FieldCounter {
  std::string text;
  bool atLimit = false;
  bool operator==(const FieldCounter&) const = default;
};
std::optional<FieldCounter> fieldCounter(int length, std::optional<int> maxRunes);

}  // namespace zelvo::theme
