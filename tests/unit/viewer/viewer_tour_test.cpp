// The viewer tour's steps per control style and Back action, the card's place and the pulse.

#include <gtest/gtest.h>

#include "core/viewer/viewer_tour.h"

namespace zelvo::viewer {
namespace {

using models::BackAction;
using models::ControlStyle;

// Checks the tour as data: the steps chosen for a control style and Back action, the side of the
// screen the card stands on, and the pulse at its two ends. The steps carry a title, a body and a
// spotlight flag, and the tests compare them in order, so a step added or moved shows up here. The
// card and pulse functions take only numbers and a spot.
TEST(ViewerTourSteps, ByControlStyleAndBackAction) {
  struct Case {
    const char* what;
    ControlStyle style;
    BackAction back;
    std::vector<std::string> titles;
    std::vector<bool> spotlights;
  };
  // Only the two steps about the control itself are spotlit. With hidden controls there is nothing
  // to light, so one step fewer is shown, and Back is said to open the controls even when it is
  // set to exit, as it is the way to them.
  const Case cases[] = {
      {"floating, controls then exit", ControlStyle::floating, BackAction::controlsThenExit,
       {"This button runs everything", "Move it anywhere", "Back opens the controls", "Change any of this later"},
       {true, true, false, false}},
      {"edge tab, exit", ControlStyle::edgeTab, BackAction::exit,
       {"This tab runs everything", "Slide it out of the way", "Back leaves the phone", "Change any of this later"},
       {true, true, false, false}},
      {"hidden, exit", ControlStyle::hidden, BackAction::exit,
       {"Press Back for the controls", "Back opens the controls", "Change any of this later"},
       {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> titles;
    std::vector<bool> spotlights;
    for (const TourStep& step : tourSteps(c.style, c.back)) {
      titles.push_back(step.title);
      spotlights.push_back(step.spotlight);
      EXPECT_FALSE(step.body.empty());
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(spotlights, c.spotlights);
  }
  // The index counts from 0, so 1 is read out as step 2.
  EXPECT_EQ(tourLabel(1, 4), "Getting started, step 2 of 4");
}

TEST(ViewerTourSteps, SayOnlyWhatTheViewerDoes) {
  // No long press on the control and no volume buttons of its own: the keys that do it are named instead.
  const auto floating = tourSteps(ControlStyle::floating, BackAction::controlsThenExit);
  EXPECT_EQ(floating[0].body,
            "Tap it for the screenshot, file transfer, resolution and disconnect. Ctrl+Up and Ctrl+Down are the "
            "phone's volume keys.");
  EXPECT_EQ(floating[1].body,
            "Drag it wherever it suits you; it snaps to the nearest edge. Ctrl+S takes a screenshot.");
  const auto tab = tourSteps(ControlStyle::edgeTab, BackAction::exit);
  EXPECT_EQ(tab[1].body, "Drag the tab up or down the edge. Ctrl+S takes a screenshot.");
  // All three styles are searched, because a phrase dropped from one body could still stand in
  // another.
  for (const auto& steps : {floating, tab, tourSteps(ControlStyle::hidden, BackAction::exit)}) {
    for (const TourStep& step : steps) {
      EXPECT_EQ(step.body.find("Long-press"), std::string::npos) << step.body;
      EXPECT_EQ(step.body.find("turning this phone"), std::string::npos) << step.body;
    }
  }
}

TEST(ViewerTourSteps, TheCardStandsAwayFromTheSpotAndThePulseFades) {
  // With no spot the card stands at the top. Otherwise it takes the half opposite the control: a
  // spot at 100 with height 64 has its middle at 132, above 400, so the card goes to the bottom.
  EXPECT_TRUE(tourCardPlace(std::nullopt, 800).top);
  EXPECT_EQ(tourCardPlace(std::nullopt, 800).inset, 32);
  EXPECT_FALSE(tourCardPlace(layout::Rect{600, 100, 64, 64}, 800).top) << "a control in the upper half";
  EXPECT_TRUE(tourCardPlace(layout::Rect{600, 600, 64, 64}, 800).top) << "a control in the lower half";
  // The last argument, 30, is added to a gap of 20 for a card at the bottom.
  EXPECT_EQ(tourCardPlace(layout::Rect{600, 100, 64, 64}, 800, 0, 30).inset, 50);
  // The pulse grows from 1 to 1.45 while its opacity falls from 0.55 to 0, so it is gone just as
  // it reaches full size.
  EXPECT_DOUBLE_EQ(tourPulse(0).scale, 1);
  EXPECT_DOUBLE_EQ(tourPulse(0).opacity, 0.55);
  EXPECT_DOUBLE_EQ(tourPulse(1).scale, 1.45);
  EXPECT_DOUBLE_EQ(tourPulse(1).opacity, 0);
}

}  // namespace
}  // namespace zelvo::viewer
