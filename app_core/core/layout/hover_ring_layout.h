#pragma once

#include <chrono>
#include <vector>

#include "core/animation/spring.h"

namespace zelvo::layout {

struct RingPoint {
  double x = 0;
  double y = 0;
  bool operator==(const RingPoint&) const = default;
};

struct RingSize {
  double width = 0;
  double height = 0;
  bool operator==(const RingSize&) const = default;
};

struct RingRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool contains(RingPoint p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const RingRect&) const = default;
};

// The measures of the quick-action ring, in logical pixels.
struct HoverRingMetrics {
  static constexpr double liftScale = 1.15;
  static constexpr double buttonDiameter = 36;
  static constexpr double buttonRadius = 18;
  static constexpr double gap = 8;           // between the raised picture and the column
  static constexpr double pitch = 46;        // between button centres
  static constexpr double edgeMargin = 22;   // a button centre keeps this far inside the layer
  static constexpr double hitRadius = 22;    // a press nearer a button centre belongs to that button
  static constexpr double hoverSquare = 44;  // each button's share of the ring's hover area
  static constexpr double captionGap = 8;
  static constexpr std::chrono::milliseconds showDelay{150};
  static constexpr std::chrono::milliseconds hideDelay{120};
  static constexpr std::chrono::milliseconds popCloseDuration{200};
};

// The button centres relative to the anchor's centre for a raised picture of `lifted`: one column 8 px to the
// right of the picture, buttons 46 px apart, centred on the picture's middle.
std::vector<RingPoint> hoverRingSpots(RingSize lifted, int count);

// One layout of the ring over a layer of `layer`, for an anchor of `anchor` centred at `centre`.
struct HoverRingLayout {
  RingSize lifted;                  // the raised picture
  std::vector<RingPoint> centres;   // final button centres, relative to the anchor's centre
  std::vector<RingPoint> starts;    // where each button's slide starts, relative to the anchor's centre
  bool onLeft = false;              // the column was moved to the left of the picture
  std::vector<RingRect> area;       // the hover area, in the layer's coordinates: the picture, then each button
};

HoverRingLayout hoverRingLayout(RingSize anchor, RingPoint centre, RingSize layer, int count);

// The button whose centre (relative to the anchor's centre) lies within reach of `point` (same coordinates).
int ringButtonAt(const std::vector<RingPoint>& centres, RingPoint point);

// The fan: its forward time grows by 40 ms per button after the first; its reverse always takes 280 ms.
std::chrono::milliseconds ringFanForward(int count);
std::chrono::milliseconds ringFanReverse();
// The local progress 0..1 of button `index` of `count` at fan value `fan`: each button moves for 420 ms of the
// forward timeline, starting 40 ms after the one before it.
double ringButtonProgress(double fan, int index, int count);

// The spring the raised picture rises on: mass 1, stiffness 420, damping ratio 0.42.
animation::SpringDescription ringPopSpring();

// Where the caption's top edge stands under the picture (anchor height `height`, centre `centreY`) at pop `pop`.
double ringCaptionTop(double centreY, double height, double pop);

}  // namespace zelvo::layout
