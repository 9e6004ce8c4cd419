#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace zelvo::test {

// The peak of this process's resident memory, in bytes. The address sanitizer keeps freed memory aside, so under it
// the peak says nothing of what the code held.
inline std::int64_t residentPeak() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace zelvo::test
