#pragma once

#include <chrono>

namespace zelvo {

// An instant on the wall clock, microsecond precision (what the service's ISO-8601 texts carry).
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

}  // namespace zelvo
