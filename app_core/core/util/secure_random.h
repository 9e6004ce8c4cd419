#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Fills `bytes` from the kernel's cryptographically secure generator (getrandom), blocking only until it is seeded
// at boot. Throws std::system_error when the kernel refuses.
void fillSecureRandom(std::uint8_t* bytes, std::size_t count);

}  // namespace zelvo
