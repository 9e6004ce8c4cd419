#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"

namespace zelvo::devices {

// The small signs on a tile or row, in their order: sharing, transfer offered, renews automatically.
enum class SignKind { sharing, transfer, renew };
struct PhoneSign {
  SignKind kind;
  std::string label;
};
std::vector<PhoneSign> phoneSigns(const models::CloudPhone& phone, bool transferOffered);

// The row's time cell: the long time label (warning style while the phone expires soon, the time sentence as its
// tooltip), else the busy words of a phone starting, restarting, setting up or working ("Setting up, 42%"), else
// nothing.
struct TimeCell {
  std::string text;
  bool warning = false;
  std::string tooltip;
};
std::optional<TimeCell> timeCellOf(const models::CloudPhone& phone, Instant now);
std::optional<std::string> busyCellOf(const models::CloudPhone& phone, Instant now);

// The row's accessible label: name, state word (with percent), the time sentence when it says something else, each
// sign's label in lower case unless the sentence already holds it, plan, region.
std::string rowLabel(const models::CloudPhone& phone, const std::vector<PhoneSign>& signs, Instant now);

// The tile's name-line label for a phone shared with this account: "kept after transfer" or "shared with you".
std::optional<std::string> sharedLabelOf(const models::CloudPhone& phone);

}  // namespace zelvo::devices
