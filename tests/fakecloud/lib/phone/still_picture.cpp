/*
 * Builds a PNG of one colour in memory. stillPicture lays out the raw rows, wraps them in a zlib
 * stream and puts that between the signature, the header chunk and the end chunk. chunk frames
 * each part with its length and CRC, with put32 writing the big-endian numbers.
 */
#include "phone/still_picture.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zelvo::fakecloud {
namespace {

// Returns the register without the final inversion, which chunk applies. 0 minus the low bit is a
// mask of all ones or of zeros, so the polynomial is mixed in without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFU) {
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return crc;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& body) {
  // The length counts the body alone, while the CRC also covers the type, so `start` is taken
  // after the length.
  put32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32(out.data() + start, out.size() - start) ^ 0xFFFFFFFFU);
}

}  // namespace

std::vector<std::uint8_t> stillPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) rows.insert(rows.end(), {r, g, b});
  }
  // zlib: header, stored blocks of at most 65535 bytes, Adler-32.
  std::vector<std::uint8_t> zlib{0x78, 0x01};
  std::uint32_t a = 1, s = 0;
  for (std::uint8_t byte : rows) {
    a = (a + byte) % 65521;
    s = (s + a) % 65521;
  }
  // 720 by 1280 gives 1280 * 2161 = 2766080 row bytes: 43 blocks, the last of 13610.
  for (std::size_t at = 0; at < rows.size() || at == 0; at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, rows.size() - at);
    zlib.push_back(at + length >= rows.size() ? 1 : 0);
    // Length and complement go low byte first, unlike put32: 65535 becomes FF FF 00 00.
    zlib.insert(zlib.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
    zlib.insert(zlib.end(), rows.begin() + static_cast<long>(at), rows.begin() + static_cast<long>(at + length));
    if (rows.empty()) break;
  }
  put32(zlib, (s << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter method, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace zelvo::fakecloud
