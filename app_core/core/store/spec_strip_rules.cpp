/*
 * Builds the three labelled cells of a plan's figures and places the old and new values during a
 * swap; both slides take the same direction sign, so the old value leaves opposite to where the
 * new one came in.
 */
#include "core/store/spec_strip_rules.h"

#include "core/animation/curves.h"
#include "core/models/plan.h"

namespace zelvo::store {

std::array<SpecCell, 3> specCells(const models::Plan& plan) {
  return {SpecCell{std::to_string(plan.vcpu) + " vCPU", "Processor"},
          SpecCell{std::to_string(plan.ramGb) + " GB", "Memory"},
          SpecCell{std::to_string(plan.storageGb) + " GB", "Storage"}};
}

bool specStripShowsIcon(double width) { return width >= kSpecStripIconWidth; }

int specStripDirection(int direction, int previous, int next) {
  if (next > previous) return 1;
  if (next < previous) return -1;
  return direction;
}

SlideFrame slideIn(double t, int direction, double distance) {
  const double eased = animation::Curves::easeOutCubic().transform(t);
  // At t = 0 the value stands the full distance off and is invisible.
  return {.offset = distance * direction * (1 - eased), .opacity = eased};
}

SlideFrame slideOut(double t, int direction, double distance) {
  const double eased = animation::Curves::easeInCubic().transform(t);
  return {.offset = -distance * direction * eased, .opacity = 1 - eased};
}

}  // namespace zelvo::store
