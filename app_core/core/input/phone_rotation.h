#pragma once

#include <optional>

#include "core/api/gateway/stream_input.h"

namespace zelvo::input {

// Turning the phone a quarter turn at a time, continuing from the orientation the phone last reported.
class PhoneRotation {
 public:
  // The message for one more quarter turn: the absolute turn where the gateway can set it ("set_rotation"),
  // else a plain step. Forgets the reported turn until the phone reports again.
  api::StreamInput step(bool canSetRotation);
  // The phone's rotation report.
  void told(int quarterTurns) { turnTold_ = quarterTurns & 3; }

  // The turn last asked by the user, 0..3.
  int quarterTurns() const { return quarterTurns_; }
  std::optional<int> turnTold() const { return turnTold_; }
  // A turn asked by the user is under way.
  bool turning() const { return turning_; }

 private:
  int quarterTurns_ = 0;
  std::optional<int> turnTold_;
  bool turning_ = false;
};

}  // namespace zelvo::input
