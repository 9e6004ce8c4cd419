#pragma once

namespace zelvo::layout {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// A modal takes the whole window when the window is narrower or lower than `minimum`.
constexpr bool modalFillsWindow(Size window, Size minimum) {
  return window.width < minimum.width || window.height < minimum.height;
}

// The sheet's bounds: below 568 x 360 the whole window; else at most 520 wide and 84 % of the window high,
// with a 24 margin all round. The card is as wide as `maxWidth` and as high as its content up to `maxHeight`.
struct SheetLimits {
  bool fills = false;
  double maxWidth = 0;
  double maxHeight = 0;
  bool operator==(const SheetLimits&) const = default;
};
inline constexpr Size kSheetMinimumWindow{568, 360};
SheetLimits sheetLimits(Size window);
// The sheet's box for content of `contentHeight` (at the width of the limits), centred in the window.
Rect sheetBox(Size window, double contentHeight);

// The desktop modal's box: the whole window below (maxWidth + 56) x 616; else min(0.72 W, maxWidth) wide and
// min(0.86 H, 660) high at most, exactly that high unless it fits its content's height.
struct ModalFrame {
  bool fills = false;
  double width = 0;
  double heightLimit = 0;
  bool fitHeight = false;
  bool operator==(const ModalFrame&) const = default;
};
inline constexpr double kModalMaxWidth = 880;
ModalFrame modalFrame(Size window, bool fitHeight, double maxWidth = kModalMaxWidth);
// The modal's box for content of `contentHeight` (used only with fitHeight), centred in the window.
Rect modalBox(Size window, bool fitHeight, double maxWidth, double contentHeight);

// Sheets and modals scale from 0.97 to 1 about their centre as their transition runs (eased, ease-out cubic).
double modalScale(double progress);

// The toast: 16 from the left and right edges, its bottom 24 above the bottom inset (an on-screen keyboard),
// as high as its content.
Rect toastRect(Size layer, double contentHeight, double bottomInset = 0);
// Its entrance: the offset below its place, a quarter of its height at the start (ease-out cubic), and its
// opacity (linear), at `progress` 0..1 of 200 ms.
double toastSlide(double progress, double height);
double toastOpacity(double progress);
// A horizontal swipe dismisses once it went 40 % of the toast's width, or when flung faster than 700 px/s.
bool toastSwipeDismisses(double dx, double width, double velocityX);

// The viewer's tray closes on a vertical drag that ends moving down faster than 300 px/s.
constexpr bool sheetFrameFlungDown(double velocityY) { return velocityY > 300; }

}  // namespace zelvo::layout
