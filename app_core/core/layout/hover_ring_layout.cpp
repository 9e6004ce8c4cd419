/*
 * Computes where the buttons beside a raised picture stand, where they slide from and how far each
 * has moved at a given fan value. hoverRingLayout() builds the column on the right, mirrors it if
 * it would cross the layer's edge, shifts it vertically, and only then derives start points and
 * hover boxes from the final centres. Centres and starts are relative to the anchor's centre,
 * while the hover boxes are in layer coordinates.
 */
#include "core/layout/hover_ring_layout.h"

#include <algorithm>
#include <cmath>

namespace zelvo::layout {

using Ring = HoverRingMetrics;
using std::chrono::milliseconds;

namespace {

constexpr int kStepMs = 40;
constexpr int kButtonRunMs = 420;
constexpr int kReverseBaseMs = 200;

}  // namespace

std::vector<RingPoint> hoverRingSpots(RingSize lifted, int count) {
  std::vector<RingPoint> spots;
  const double x = lifted.width / 2 + Ring::gap + Ring::buttonRadius;
  // Three buttons stand at -46, 0 and 46; dividing by 2.0 puts two buttons at -23 and 23.
  for (int i = 0; i < count; ++i) spots.push_back({x, (i - (count - 1) / 2.0) * Ring::pitch});
  return spots;
}

HoverRingLayout hoverRingLayout(RingSize anchor, RingPoint centre, RingSize layer, int count) {
  HoverRingLayout out;
  out.lifted = {anchor.width * Ring::liftScale, anchor.height * Ring::liftScale};
  out.centres = hoverRingSpots(out.lifted, count);
  if (count > 0) {
    // No test against the left edge: a tile is never so wide that both sides overflow.
    out.onLeft = std::any_of(out.centres.begin(), out.centres.end(),
                             [&](const RingPoint& p) { return centre.x + p.x + Ring::edgeMargin > layer.width; });
    if (out.onLeft) {
      for (auto& p : out.centres) p.x = -p.x;
    }
    const double top = centre.y + out.centres.front().y - Ring::edgeMargin;
    double shift = 0;
    if (top < 0) {
      shift = -top;
    } else {
      // With a layer 200 high, the centre at 180 and three buttons, bottom is 248 and the shift is
      // -48.
      const double bottom = centre.y + out.centres.back().y + Ring::edgeMargin;
      // When both margins cannot be met, the top one wins.
      if (bottom > layer.height) shift = std::max(layer.height - bottom, -top);
    }
    for (auto& p : out.centres) p.y += shift;
  }
  // A raised picture 100 px wide gives 32, so the button's outer edge starts level with the
  // picture's edge.
  const double startX = std::max(out.lifted.width / 2 - Ring::buttonRadius, 0.0) * (out.onLeft ? -1 : 1);
  for (const auto& p : out.centres) out.starts.push_back({startX, p.y});
  out.area.push_back({centre.x - out.lifted.width / 2, centre.y - out.lifted.height / 2, out.lifted.width,
                      out.lifted.height});
  for (const auto& p : out.centres) {
    out.area.push_back({centre.x + p.x - Ring::hoverSquare / 2, centre.y + p.y - Ring::hoverSquare / 2, Ring::hoverSquare,
                        Ring::hoverSquare});
  }
  return out;
}

int ringButtonAt(const std::vector<RingPoint>& centres, RingPoint point) {
  for (std::size_t i = 0; i < centres.size(); ++i) {
    if (std::hypot(point.x - centres[i].x, point.y - centres[i].y) <= Ring::hitRadius) return static_cast<int>(i);
  }
  return -1;
}

milliseconds ringFanForward(int count) { return milliseconds(kButtonRunMs + kStepMs * std::max(count - 1, 0)); }

milliseconds ringFanReverse() { return milliseconds(kReverseBaseMs + kStepMs * 2); }

double ringButtonProgress(double fan, int index, int count) {
  const double total = static_cast<double>(ringFanForward(count).count());
  // With three buttons the total is 500 ms and the middle one runs from 0.08 to 0.92, so fan 0.5
  // gives 0.5.
  const double begin = kStepMs * index / total;
  const double end = std::min((kStepMs * index + kButtonRunMs) / total, 1.0);
  if (end <= begin) return fan >= end ? 1.0 : 0.0;
  return std::clamp((fan - begin) / (end - begin), 0.0, 1.0);
}

animation::SpringDescription ringPopSpring() { return animation::SpringDescription::withDampingRatio(1, 420, 0.42); }

double ringCaptionTop(double centreY, double height, double pop) {
  return centreY + height / 2 * (1 + (Ring::liftScale - 1) * pop) + Ring::captionGap;
}

}  // namespace zelvo::layout
