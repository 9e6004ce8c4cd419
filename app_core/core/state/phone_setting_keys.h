#pragma once

#include <string_view>

namespace zelvo {

// Local-store keys of the phone list's settings on this computer: the phones store writes them, the preferences
// store reads them at start.
inline constexpr std::string_view kRenewalHiddenKey = "renewal_hidden";

}  // namespace zelvo
