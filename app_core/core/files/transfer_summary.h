#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/file_records.h"

namespace zelvo::files {

// The one line at the foot of the file manager over a phone's transfers.
struct TransferSummary {
  enum class Mark { running, failed, done };  // an arrow up (downloads too), an exclamation mark, a check mark
  std::string text;
  Mark mark = Mark::done;
  bool inErrorColour = false;      // some failed and none runs; else the accent colour
  std::optional<double> fraction;  // the meter's fill while any runs: the mean progress of those running

  bool operator==(const TransferSummary&) const = default;
};

// None when the phone has no transfer, so the list takes no space.
std::optional<TransferSummary> summarizeTransfers(const std::vector<models::FileTransfer>& transfers);

// The line under a finished or failed transfer's name: its size, the way it went and when; or why it failed.
std::string transferRowLine(const models::FileTransfer& transfer);

inline constexpr const char* kShowTransfers = "Show transfers";
inline constexpr const char* kHideTransfers = "Hide transfers";

}  // namespace zelvo::files
