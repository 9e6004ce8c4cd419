/*
 * Computes how a text field is laid out and outlined from its state: insets, floating label,
 * accessible name, border, glow and counter. Each result is a plain value. For an animated change,
 * fieldOutline gives the two end looks and lerpOutline the steps between them.
 */
#include "core/theme/text_field_look.h"

#include <algorithm>

namespace zelvo::theme {

Insets fieldPadding(std::optional<double> size, std::optional<double> heightFactor, double boxHeight, double left) {
  const double line = size.value_or(14) * heightFactor.value_or(1.2);
  // Kept at zero or more because std::clamp needs an upper bound no lower than its lower one, even
  // for a box under 2 px.
  const double room = std::max(0.0, boxHeight - 2);
  const double vertical = std::clamp((boxHeight - 2 - line) / 2, 0.0, room);
  return {left, vertical, 0, vertical};
}

Insets fieldPadding(const TextStyle& style, double boxHeight, double left) {
  return fieldPadding(style.size, style.height, boxHeight, left);
}

Insets fieldContentInsets(bool multiLine, bool floating) {
  if (multiLine) return {16, floating ? 23.0 : 14.0, 0, 14};
  // The body text, 14.5 px on 21 px lines, centred in the 52 px box.
  Insets insets = fieldPadding(14.5, 21.0 / 14.5, kFieldHeight, 16);
  // The shift moves the line down without changing its room: 14.5 above and below becomes 21.5 and
  // 7.5, still 29 in total.
  if (floating) {
    insets.top += 7;
    insets.bottom -= 7;
  }
  return insets;
}

std::optional<std::string> floatingText(const std::optional<std::string>& label, const std::optional<std::string>& hint,
                                        bool hideLabel, bool hasText) {
  if (hideLabel || !hasText) return std::nullopt;
  return label ? label : hint;
}

std::optional<std::string> fieldAccessibleName(const std::optional<std::string>& label,
                                               const std::optional<std::string>& hint, bool hasText) {
  if (label) return label;
  return hasText ? hint : std::nullopt;
}

FieldOutline fieldOutline(const AppPalette& palette, bool hasError, bool focused) {
  // An error outranks focus, so a focused field in error has no glow.
  if (hasError) return {palette.error, std::nullopt};
  if (focused) return {palette.accent, palette.accent.withAlpha(0.14)};
  return {palette.border, std::nullopt};
}

namespace {

Color lerpColor(const Color& a, const Color& b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
          a.alpha + (b.alpha - a.alpha) * t};
}

}  // namespace

FieldOutline lerpOutline(const FieldOutline& from, const FieldOutline& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Returning the target itself ends the fade with no glow at all, where blending would leave one
  // of zero alpha.
  if (t >= 1) return to;
  FieldOutline out{lerpColor(from.border, to.border, t), std::nullopt};
  if (from.glow || to.glow) {
    // A missing end borrows the other's colour at zero alpha, so only the alpha changes.
    const Color a = from.glow.value_or(to.glow ? to.glow->withAlpha(0) : Color{});
    const Color b = to.glow.value_or(a.withAlpha(0));
    out.glow = lerpColor(a, b, t);
  }
  return out;
}

std::optional<FieldCounter> fieldCounter(int length, std::optional<int> maxRunes) {
  // With a limit of 20 the counter is absent at 15 and reads "16/20" at 16.
  if (!maxRunes || length < 0.8 * *maxRunes) return std::nullopt;
  return FieldCounter{std::to_string(length) + "/" + std::to_string(*maxRunes), length >= *maxRunes};
}

}  // namespace zelvo::theme
