#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// The 32 raw bytes of the SHA-256 digest of `data`.
std::string sha256Digest(std::string_view data);

}  // namespace zelvo
