#pragma once

#include <optional>
#include <string>

#include "core/models/renew_length.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::checkout {

// The words of the renew page's pieces: a length's badge and spoken label, and the lead of the run-to line.

// The one badge of a renewal length: the phone's own term first, then a saving on an own phone, then a sale.
struct LengthBadge {
  enum class Tone { muted, online };
  std::string text;
  Tone tone = Tone::online;

  bool operator==(const LengthBadge&) const = default;
};
std::optional<LengthBadge> lengthBadge(const models::CloudPhone& phone, const models::RenewLength& length);

// "1 month, $9.99, $0.33/day, Save 10%, was $11.99".
std::string lengthSpokenLabel(const models::RenewLength& length, const std::optional<LengthBadge>& badge);

// "Starts now, runs to ", "Runs to " or "Phone runs to ".
std::string runsLead(const models::CloudPhone& phone);

// The renew button while prices load and after.
std::string renewButtonLabel(bool pricesLoading);

}  // namespace zelvo::checkout
