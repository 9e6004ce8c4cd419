#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/models/stream_quality_choice.h"

namespace zelvo {

// Settings this computer keeps for the phone list and the viewer, read once at start beside the local flags; the
// area that changes one keeps it.
struct LocalSettings {
  std::set<std::string> hiddenRenewals;                        // phones whose renewal reminder is hidden
  std::optional<bool> fullscreenPhone;                         // unset until chosen
  std::map<std::string, StreamQualityChoice> manualQuality;   // by phone id; automatic is never kept
};

}  // namespace zelvo
