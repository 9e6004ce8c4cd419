#pragma once

// A small PNG the phone double sends on "frames": a plain picture of one colour, written with stored (uncompressed)
// deflate blocks so that no compression library is needed.

#include <cstdint>
#include <vector>

namespace zelvo::fakecloud {

// A `width` by `height` RGB picture of the colour (r, g, b) as PNG bytes.
std::vector<std::uint8_t> stillPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace zelvo::fakecloud
