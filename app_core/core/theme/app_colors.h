/*
 * Serves colour roles from one shared palette that can be swapped at run time. The getters go
 * through the private current() at the moment of the call and return copies, so a colour kept from
 * before setPalette stays as it was. A few roles and washes are derived here from other roles;
 * borderStrong and the shadow and glow strengths have no getter and are read through palette().
 */
#pragma once

#include "core/theme/app_palette.h"

namespace zelvo::theme {

// The colour roles of the current palette. Plain reads: nothing subscribes, so whoever swaps the palette must
// have the whole widget tree rebuilt. Main thread only.
class AppColors {
 public:
  AppColors() = delete;

  // Refers to the live palette, so what it shows changes after a successful setPalette; copy it to
  // keep a snapshot.
  static const AppPalette& palette() { return current(); }
  // Makes `next` current; false (and nothing changed) when it already is.
  static bool setPalette(const AppPalette& next);

  static Color bg() { return current().bg; }
  static Color surface1() { return current().surface1; }
  static Color surface2() { return current().surface2; }
  static Color surface3() { return current().surface3; }
  static Color navSurface() { return current().navSurface; }
  static Color divider() { return current().divider; }
  static Color border() { return current().border; }
  static Color accent() { return current().accent; }
  static Color accentSubtleSolid() { return current().accentSubtleSolid; }
  static Color accentTint() { return current().accentTint; }
  static Color onAccent() { return current().onAccent; }
  static Color textPrimary() { return current().textPrimary; }
  static Color textSecondary() { return current().textSecondary; }
  static Color textMuted() { return current().textMuted; }
  static Color textDisabled() { return current().textDisabled; }
  static Color online() { return current().online; }
  static Color warning() { return current().warning; }
  static Color error() { return current().error; }
  static Color offline() { return current().offline; }
  static Color maintenance() { return current().maintenance; }
  static Color track() { return current().track; }
  static Color trackStrong() { return current().trackStrong; }
  static Color scrim() { return current().scrim; }
  static Color shimmer() { return current().shimmer; }
  static Color edgeLit() { return current().edgeLit; }
  static Color edgeLitStrong() { return current().edgeLitStrong; }

  // These two roles have no palette field and follow the text colours they borrow.
  static Color focusRing() { return textPrimary(); }
  static Color statusText() { return textSecondary(); }

  static bool isDark() { return current().brightness == Brightness::dark; }
  // The soft washes replace the role's alpha, with slightly more of it in the dark palette: 0.14
  // against 0.12 here.
  static Color accentSoft() { return accent().withAlpha(isDark() ? 0.14 : 0.12); }
  static Color onlineSoft() { return online().withAlpha(isDark() ? 0.12 : 0.11); }
  static Color warningSoft() { return warning().withAlpha(isDark() ? 0.12 : 0.11); }

  // The theme:: qualifier matters: an unqualified call would find this member again and recurse
  // without end.
  static Color lift(Color color, double amount) { return theme::lift(color, amount); }
  static Color shade(Color color, double amount) { return theme::shade(color, amount); }
  // Accent- and error-filled controls.
  static VerticalGradient fill(Color color) { return {theme::lift(color, 0.1), color}; }
  static VerticalGradient sheen(Color color, double amount) { return current().sheen(color, amount); }
  static VerticalGradient litBorder(Color base, Color light) { return current().litBorder(base, light); }

 private:
  // Mutable, hence private: outside code gets a const view and has to go through setPalette to
  // change it.
  static AppPalette& current();
};

}  // namespace zelvo::theme
