/*
 * Holds the content and geometry of the getting-started tour, apart from any widget. The control
 * style and Back action choose the steps, a step's spotlight flag says whether it points at the
 * control, and from the spot's rectangle the card is put on the other half of the screen. Nothing
 * is kept between calls, so equal inputs give equal results.
 */
#include "core/viewer/viewer_tour.h"

#include <algorithm>

#include "core/animation/curves.h"

namespace zelvo::viewer {

std::vector<TourStep> tourSteps(models::ControlStyle style, models::BackAction back) {
  using models::ControlStyle;
  const bool hidden = style == ControlStyle::hidden;
  std::vector<TourStep> steps;
  if (hidden) {
    steps.push_back({"Press Back for the controls",
                     "Nothing sits over the screen. The Back button (or your back gesture) brings up the screenshot, "
                     "file transfer, resolution and disconnect.",
                     false});
  } else {
    // What a handheld does by itself (its volume buttons, turning it, a long press on the control) is done here
    // by the viewer's keys.
    steps.push_back({std::string("This ") + (style == ControlStyle::edgeTab ? "tab" : "button") + " runs everything",
                     "Tap it for the screenshot, file transfer, resolution and disconnect. Ctrl+Up and Ctrl+Down "
                     "are the phone's volume keys.",
                     true});
    // Both branches add one step, which keeps the count at four for each style with a visible
    // control.
    if (style == ControlStyle::edgeTab) {
      steps.push_back(
          {"Slide it out of the way", "Drag the tab up or down the edge. Ctrl+S takes a screenshot.", true});
    } else {
      steps.push_back({"Move it anywhere",
                       "Drag it wherever it suits you; it snaps to the nearest edge. Ctrl+S takes a screenshot.",
                       true});
    }
  }
  // With the hidden style this step comes whatever `back` says, since there is no control on the
  // screen to tap and Back is the way to the controls.
  if (hidden || back != models::BackAction::exit) {
    steps.push_back({"Back opens the controls",
                     "One press of Back brings the controls up; press again to leave. Your phone keeps running "
                     "either way.",
                     false});
  } else {
    steps.push_back({"Back leaves the phone", "One press of Back and you are out. Your phone keeps running.", false});
  }
  steps.push_back({"Change any of this later",
                   "Account \u2192 Controls: a floating button, a tab on the edge, or nothing at all, plus what Back "
                   "does and haptics. How the screen fits is under Appearance.",
                   false});
  return steps;
}

// `index` counts from zero: 1 of 4 reads "step 2 of 4".
std::string tourLabel(std::size_t index, std::size_t count) {
  return "Getting started, step " + std::to_string(index + 1) + " of " + std::to_string(count);
}

TourCardPlace tourCardPlace(std::optional<layout::Rect> spot, double screenHeight, double topInset,
                            double bottomInset) {
  // On a screen 800 high, a spot at y 600 with height 60 has its centre at 630, below 400, so the
  // card goes to the top. A centre exactly in the middle sends it to the bottom.
  const bool top = !spot || spot->y + spot->height / 2 > screenHeight / 2;
  // The inset counts as at least 12 before the margin of 20 is added: an inset of 0 gives 32, one
  // of 40 gives 60.
  return {top, std::max(top ? topInset : bottomInset, 12.0) + 20};
}

TourPulse tourPulse(double t) {
  // Values outside 0..1 are held at the ends. Over the run the scale grows from 1 to 1.45 while
  // the opacity falls from 0.55 to 0, so the ring has vanished when it is largest.
  const double eased = animation::Curves::easeOut().transform(std::clamp(t, 0.0, 1.0));
  return {1 + 0.45 * eased, (1 - eased) * 0.55};
}

}  // namespace zelvo::viewer
