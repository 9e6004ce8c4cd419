#pragma once

#include <cstddef>

namespace zelvo::api {

// A stored value larger than this is damaged and reads as none, with a log line. What we keep (the phone-list copy,
// the public answers, tokens) stays far below it; a larger file would hold the main loop while it is read.
inline constexpr std::size_t kMaxStoredValueBytes = 8 * 1024 * 1024;

}  // namespace zelvo::api
