/*
 * Advances one quarter turn from the phone's last report, or from the last turn asked when there
 * is none.
 */
#include "core/input/phone_rotation.h"

namespace zelvo::input {

api::StreamInput PhoneRotation::step(bool canSetRotation) {
  const int current = turnTold_.value_or(quarterTurns_);
  turnTold_.reset();
  // The mask wraps 3 round to 0.
  quarterTurns_ = (current + 1) & 3;
  turning_ = true;
  return api::rotationStep(canSetRotation, current);
}

}  // namespace zelvo::input
