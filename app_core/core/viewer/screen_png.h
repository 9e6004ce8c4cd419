#pragma once

#include <cstdint>
#include <vector>

namespace zelvo::viewer {

// A picture of the phone's screen as PNG, for the last screen kept every few seconds while the video plays: opaque
// RGB at the fastest deflate without row filters, several times quicker than a default encode of the same pixels.
// `pixels` are 32-bit native-endian xRGB rows (Cairo's RGB24 and opaque ARGB32); the top byte is dropped. Empty
// for a zero side or when the encoder fails.
std::vector<std::uint8_t> encodeScreenPng(const std::uint8_t* pixels, int width, int height, int stride);

}  // namespace zelvo::viewer
