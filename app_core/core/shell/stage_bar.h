#pragma once

#include <string>

#include "core/models/cloud_phone.h"
#include "core/theme/color.h"

namespace zelvo::shell {

// The status dot of the stage's bar: muted and steady while the record is still being checked, else the status's
// colour, pulsing while the phone changes state.
struct StageDot {
  theme::Color color;
  bool pulse = false;
  std::string label;
};
StageDot stageDot(const models::CloudPhone& phone);

// The facts after the name: two blanks, then the model (when known), the device code and the Android version,
// apart by middle dots.
std::string stageFacts(const models::CloudPhone& phone);

}  // namespace zelvo::shell
