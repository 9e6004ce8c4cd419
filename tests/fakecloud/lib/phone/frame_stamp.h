#pragma once

// Frame stamps: the phone writes the monotonic clock into each raw picture before encoding, as a row of black and
// white blocks in the luma plane; whoever decodes the picture reads it back and knows how old the picture is.
// Both ends run on one machine and share CLOCK_MONOTONIC. Header-only so that tests and benchmarks can use it
// without linking the service double.

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace zelvo::fakecloud {

inline constexpr int kStampBits = 32;
// 100 µs per unit: 32 bits cover about five days, far longer than any run.
inline constexpr std::int64_t kStampUnitMicros = 100;

// Blocks are 20 px wide where the picture allows, so that they survive lossy coding; narrower pictures get
// smaller blocks. Both ends derive the size from the picture width alone.
constexpr int stampBlockSize(int width) { return std::clamp(width / kStampBits, 0, 20); }

inline std::uint32_t stampFromMicros(std::int64_t monotonicMicros) {
  return static_cast<std::uint32_t>(monotonicMicros / kStampUnitMicros);
}

inline std::uint32_t stampNow() { return stampFromMicros(g_get_monotonic_time()); }

// Writes `stamp` into the top rows of an 8-bit luma plane. Does nothing when the picture is too small to hold it.
inline void writeStamp(std::uint8_t* luma, int stride, int width, int height, std::uint32_t stamp) {
  const int block = stampBlockSize(width);
  if (luma == nullptr || block < 4 || height < block) {
    return;
  }
  for (int bit = 0; bit < kStampBits; ++bit) {
    const bool one = ((stamp >> (kStampBits - 1 - bit)) & 1U) != 0;
    const std::uint8_t value = one ? 235 : 16;
    for (int y = 0; y < block; ++y) {
      std::fill_n(luma + static_cast<std::ptrdiff_t>(y) * stride + bit * block, block, value);
    }
  }
}

// Reads a stamp back from a decoded luma plane. Each block is judged by the mean of its inner part (the edges
// suffer most from coding); a block that is neither clearly dark nor clearly bright means there is no stamp.
inline std::optional<std::uint32_t> readStamp(const std::uint8_t* luma, int stride, int width, int height) {
  const int block = stampBlockSize(width);
  if (luma == nullptr || block < 4 || height < block) {
    return std::nullopt;
  }
  const int margin = block / 4;
  std::uint32_t stamp = 0;
  for (int bit = 0; bit < kStampBits; ++bit) {
    int sum = 0;
    int count = 0;
    for (int y = margin; y < block - margin; ++y) {
      const std::uint8_t* row = luma + static_cast<std::ptrdiff_t>(y) * stride + bit * block;
      for (int x = margin; x < block - margin; ++x) {
        sum += row[x];
        ++count;
      }
    }
    const int mean = sum / count;
    if (mean > 80 && mean < 170) {
      return std::nullopt;
    }
    stamp = (stamp << 1U) | (mean >= 170 ? 1U : 0U);
  }
  return stamp;
}

// How long ago `stamp` was written, by the monotonic clock now; wraps correctly across the 32-bit boundary.
inline std::chrono::microseconds stampAge(std::uint32_t stamp,
                                          std::int64_t nowMonotonicMicros = g_get_monotonic_time()) {
  const std::uint32_t elapsed = stampFromMicros(nowMonotonicMicros) - stamp;
  return std::chrono::microseconds(static_cast<std::int64_t>(elapsed) * kStampUnitMicros);
}

}  // namespace zelvo::fakecloud
