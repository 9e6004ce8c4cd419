/*
 * Turns plain values into what the screen for a phone being set up shows: sizes, the step reached,
 * the check disc's scale, the outcome and the failure wording. The functions work from their
 * arguments and keep no state. On a failed face, outcomeOf() fills in a name and a removed flag,
 * the two things failureTexts() needs.
 */
#include "core/provisioning/provisioning_rules.h"

#include <algorithm>
#include <cmath>

#include "core/animation/curves.h"

namespace zelvo::provisioning {

Scale scaleFor(int windowWidth, int windowHeight) {
  if (windowWidth >= 720 && windowHeight >= 640) {
    return {
        .large = true, .titleSize = 34, .titleLineHeight = 41, .phoneWidth = 132, .phoneHeight = 231, .titleGap = 40};
  }
  return {};
}

Frame frameFor(int width, int height) {
  Frame frame;
  // The lower bound matters when the window is narrower than both sides together, which would give
  // a negative width.
  frame.columnWidth = std::clamp(width - 2 * frame.side, 0, 440);
  frame.fillsHeight = height >= 760;
  frame.top = frame.fillsHeight ? 60 : 24;
  return frame;
}

int stepIndex(double progress) {
  if (!(progress > 0)) return 0;  // also NaN
  // A progress of 1 gives kStepCount, one past the last step, hence the upper bound; clamping
  // before the cast keeps huge values from overflowing int.
  return static_cast<int>(std::clamp(std::floor(progress * kStepCount), 0.0, double(kStepCount - 1)));
}

StepState stepState(int step, int index) {
  if (step < index) return StepState::done;
  return step == index ? StepState::current : StepState::pending;
}

double checkDiscScale(double t) {
  const animation::Curve ease = animation::Curves::easeOutCubic();
  t = std::clamp(t, 0.0, 1.0);
  // Grows from 0.6 to 1.1 over the first 60% of the time, then settles back to 1.0; the two parts
  // meet at 1.1 when t is 0.6.
  if (t < 0.6) return animation::lerp(0.6, 1.1, ease(t / 0.6));
  return animation::lerp(1.1, 1.0, ease((t - 0.6) / 0.4));
}

Outcome outcomeOf(const Inputs& inputs) {
  Outcome outcome;
  auto named = [&](const std::string& recorded) {
    if (!recorded.empty()) return recorded;
    return inputs.lastName.empty() ? std::string("your phone") : inputs.lastName;
  };
  // A recorded failure is looked at first and wins even when the phone is listed or ready; with no
  // word on removal it counts as removed.
  if (inputs.failureName) {
    outcome.face = Face::failed;
    outcome.removed = inputs.failureRemoved.value_or(true);
    outcome.name = named(*inputs.failureName);
    return outcome;
  }
  if (!inputs.listed) {
    if (inputs.confirmedGone) {
      outcome.face = Face::failed;
      outcome.removed = true;
      outcome.name = named("");
      return outcome;
    }
    // Absence alone is not a failure: until it is confirmed, the face still follows `ready` and
    // only this flag tells of the gap.
    outcome.readMissing = true;
  }
  outcome.face = inputs.ready ? Face::ready : Face::building;
  return outcome;
}

FailureTexts failureTexts(const std::string& name, bool removed) {
  // A payment refunded was charged first; and a phone being made new was never renewed, so the way back is its
  // subscription page, which the button opens.
  if (removed) {
    return {"We couldn't build\nyour phone",
            "Your payment has been refunded in full and " + name + " has been removed.", "Try again"};
  }
  return {"We couldn't bring\n" + name + " back",
          "Your data is safe: " + name +
              " and everything on it are exactly as they were. Try again from its subscription page when you're "
              "ready.",
          "Retry renew"};
}

}  // namespace zelvo::provisioning
