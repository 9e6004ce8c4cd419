/*
 * Works out, by arithmetic alone, where sheets, modals and toasts stand and how far their
 * transitions have run. A sheet or modal is placed in two steps: sheetLimits or modalFrame settles
 * the bounds for the window, then sheetBox or modalBox clamps the content's height to them and
 * centres the result. Nothing is stored between calls, so a resized window simply needs a new
 * call.
 */
#include "core/layout/modal_placement.h"

#include <algorithm>
#include <cmath>

#include "core/animation/curves.h"

namespace zelvo::layout {

namespace {

constexpr double kSheetMaxWidth = 520;
constexpr double kSheetHeightShare = 0.84;
constexpr double kSheetMargin = 24;
constexpr double kModalMargin = 28;
constexpr double kModalMinHeight = 616;
constexpr double kModalWidthShare = 0.72;
constexpr double kModalHeightShare = 0.86;
constexpr double kModalMaxHeight = 660;

// Progress outside 0..1 is held at the ends, so a late or early tick can't overshoot. Halfway
// gives 1 - 0.5^3 = 0.875.
double easeOutCubic(double t) { return 1.0 - std::pow(1.0 - std::clamp(t, 0.0, 1.0), 3.0); }

Rect centred(Size window, double width, double height) {
  return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

}  // namespace

SheetLimits sheetLimits(Size window) {
  if (modalFillsWindow(window, kSheetMinimumWindow)) return {true, window.width, window.height};
  // Past the check the window is at least 568 wide, and 568 - 48 is already 520, so the cap
  // decides the width. For the height the share is the smaller value above 300: a window 700 high
  // gives min(588, 652) = 588.
  const double width = std::max(0.0, std::min(kSheetMaxWidth, window.width - 2 * kSheetMargin));
  const double height =
      std::max(0.0, std::min(kSheetHeightShare * window.height, window.height - 2 * kSheetMargin));
  return {false, width, height};
}

Rect sheetBox(Size window, double contentHeight) {
  const SheetLimits limits = sheetLimits(window);
  return centred(window, limits.maxWidth, std::clamp(contentHeight, 0.0, limits.maxHeight));
}

ModalFrame modalFrame(Size window, bool fitHeight, double maxWidth) {
  if (modalFillsWindow(window, {maxWidth + 2 * kModalMargin, kModalMinHeight})) {
    return {true, window.width, window.height, false};
  }
  // With maxWidth 880, a window of 1000 x 700 gives min(720, 880, 944) = 720 wide and min(602,
  // 660, 644) = 602 high.
  const double width = std::min({kModalWidthShare * window.width, maxWidth, window.width - 2 * kModalMargin});
  const double height =
      std::min({kModalHeightShare * window.height, kModalMaxHeight, window.height - 2 * kModalMargin});
  return {false, width, height, fitHeight};
}

Rect modalBox(Size window, bool fitHeight, double maxWidth, double contentHeight) {
  const ModalFrame frame = modalFrame(window, fitHeight, maxWidth);
  // A frame that fills the window comes back with fitHeight false, so it takes the full height
  // even when the caller asked for a fit.
  const double height = frame.fitHeight ? std::clamp(contentHeight, 0.0, frame.heightLimit) : frame.heightLimit;
  return centred(window, frame.width, height);
}

double modalScale(double progress) { return animation::lerp(0.97, 1.0, easeOutCubic(progress)); }

Rect toastRect(Size layer, double contentHeight, double bottomInset) {
  constexpr double kSide = 16;
  constexpr double kAbove = 24;
  const double width = std::max(0.0, layer.width - 2 * kSide);
  return {kSide, layer.height - std::max(0.0, bottomInset) - kAbove - contentHeight, width, contentHeight};
}

double toastSlide(double progress, double height) { return (1.0 - easeOutCubic(progress)) * height / 4; }

double toastOpacity(double progress) { return std::clamp(progress, 0.0, 1.0); }

bool toastSwipeDismisses(double dx, double width, double velocityX) {
  constexpr double kDistanceShare = 0.4;
  constexpr double kFlingVelocity = 700;
  // A fling counts only along the drag, or in either direction when dx is 0. One thrown back
  // against the drag can still dismiss by distance below.
  if (std::abs(velocityX) > kFlingVelocity && (dx == 0 || (dx > 0) == (velocityX > 0))) return true;
  // Without the width check a toast of width 0 would have a threshold of 0 and be dismissed by no
  // movement at all.
  return width > 0 && std::abs(dx) >= kDistanceShare * width;
}

}  // namespace zelvo::layout
