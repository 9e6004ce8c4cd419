#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/layout/modal_placement.h"
#include "core/models/preferences.h"

namespace zelvo::viewer {

// One step of the viewer's getting-started tour.
struct TourStep {
  std::string title;
  std::string body;
  bool spotlight = false;  // points at the on-screen control
  bool operator==(const TourStep&) const = default;
};

// The steps for the account's control style and Back action: three for the hidden style, else four.
std::vector<TourStep> tourSteps(models::ControlStyle style, models::BackAction back);

// "Getting started, step 2 of 4".
std::string tourLabel(std::size_t index, std::size_t count);

// Where the tour's card sits: at the top without a spot or with the spot's centre below the middle of the screen,
// else at the bottom. Gives the card's distance from its edge too.
struct TourCardPlace {
  bool top = true;
  double inset = 0;
};
TourCardPlace tourCardPlace(std::optional<layout::Rect> spot, double screenHeight, double topInset = 0,
                            double bottomInset = 0);

// The pulse around the spot at animation value `t` (0..1): its scale and opacity.
struct TourPulse {
  double scale = 1;
  double opacity = 0;
};
TourPulse tourPulse(double t);

}  // namespace zelvo::viewer
