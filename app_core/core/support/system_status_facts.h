#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models/learn_records.h"
#include "core/models/region.h"

namespace zelvo {

// The one-line service status: the first unresolved incident's title, else "All systems normal".
struct StatusSummary {
  std::string text;
  bool incident = false;
};
StatusSummary systemStatusSummaryOf(const std::vector<models::NewsPost>& incidents);

// How a region is named in the status list: its name when not blank, else its code in lower case with a capital
// first letter ("eu" and "EU" show as "Eu"), which is drawn muted.
struct RegionStatusName {
  std::string text;
  bool fromCode = false;
};
RegionStatusName regionStatusName(const models::Region& region);

// "Normal" for a region that takes orders, "No servers yet" otherwise.
std::string_view regionStatusWord(bool available);

// The public site's help centre.
std::string helpCentreAddress();

}  // namespace zelvo
