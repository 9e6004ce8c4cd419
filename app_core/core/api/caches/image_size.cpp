/*
 * Finds a picture's width and height by its leading bytes: a PNG holds them at fixed offsets,
 * while a JPEG's segments are walked until a frame header turns up. Truncated or unknown data
 * gives none.
 */
#include "core/api/caches/image_size.h"

#include <cstdint>

namespace zelvo::api {
namespace {

std::uint32_t byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::uint32_t bigEndian16(std::string_view bytes, std::size_t at) { return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1); }

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return bigEndian16(bytes, at) << 16 | bigEndian16(bytes, at + 2);
}

std::optional<std::pair<int, int>> sized(std::uint32_t width, std::uint32_t height) {
  // Sizes beyond int are no picture we could show; zero is none either.
  constexpr std::uint32_t kLimit = 0x7FFFFFFF;
  if (width == 0 || height == 0 || width > kLimit || height > kLimit) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
}

// C4, C8 and CC lie within the range but do not start a frame.
bool isStartOfFrame(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<std::pair<int, int>> jpegSize(std::string_view bytes) {
  std::size_t p = 2;
  // Keeps every read below in bounds; the furthest is p + 8.
  while (p + 9 < bytes.size()) {
    if (byteAt(bytes, p) != 0xFF) return std::nullopt;
    const std::uint32_t marker = byteAt(bytes, p + 1);
    if (marker == 0xFF) {
      p += 1;  // fill byte
      continue;
    }
    // Height comes before width in a frame header, hence the swapped offsets.
    if (isStartOfFrame(marker)) return sized(bigEndian16(bytes, p + 7), bigEndian16(bytes, p + 5));
    // The length counts its own two bytes but not the marker's: at p = 2, a length of 16 leads to
    // p = 20.
    p += 2 + bigEndian16(bytes, p + 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<int, int>> imageSize(std::string_view bytes) {
  if (bytes.size() >= 24 && bytes.substr(0, 4) == "\x89PNG") return sized(bigEndian32(bytes, 16), bigEndian32(bytes, 20));
  if (bytes.size() >= 4 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8) return jpegSize(bytes);
  return std::nullopt;
}

std::optional<double> imageAspect(std::string_view bytes) {
  auto size = imageSize(bytes);
  if (!size) return std::nullopt;
  // The height cannot be zero here, since `sized` refuses it.
  return static_cast<double>(size->first) / size->second;
}

}  // namespace zelvo::api
