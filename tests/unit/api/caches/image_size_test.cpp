/*
 * Builds image headers byte by byte and checks that the size is read from them without decoding
 * any picture. PNG data has its size at a fixed place, while JPEG data has to be walked segment by
 * segment until a frame header turns up.
 */
#include "core/api/caches/image_size.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::api {
namespace {

// Takes ints because a value such as 0x89 in a braced list of char would be a narrowing error
// where char is signed.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Makes 24 bytes: signature, chunk length, chunk name, then width and height with the high byte
// first. 720 becomes 0, 0, 2, 0xD0. Cutting to 23 bytes therefore loses the last byte of the
// height.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png = bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  for (std::uint32_t v : {width, height}) png += bytes({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
  return png;
}

TEST(ImageSize, ReadsPngAndJpegHeaders) {
  // The segment length of 16 includes its own two bytes, so 14 follow.
  const std::string app0 = bytes({0xFF, 0xE0, 0x00, 0x10}) + std::string(14, '\0');
  // A frame stores height before width: 0x02D0 is 720 and 0x0500 is 1280, yet the expected pair
  // has the width first.
  const std::string baseline = bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x02, 0xD0, 0x05, 0x00}) + std::string(12, '\0');
  // Its marker lies close to the frame marker 0xC0 but must be skipped, not read as a frame.
  const std::string dht = bytes({0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00});
  struct Case {
    const char* name;
    std::string data;
    std::optional<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {"png", pngHeader(720, 1280), std::pair(720, 1280)},
      {"png width 0", pngHeader(0, 1280), std::nullopt},
      {"png too short", pngHeader(720, 1280).substr(0, 23), std::nullopt},
      {"jpeg app0 then frame", bytes({0xFF, 0xD8}) + app0 + baseline, std::pair(1280, 720)},
      {"jpeg fill bytes and a huffman table first", bytes({0xFF, 0xD8, 0xFF}) + dht + baseline, std::pair(1280, 720)},
      {"jpeg off a segment boundary", bytes({0xFF, 0xD8, 0x00}) + app0 + baseline, std::nullopt},
      {"jpeg without a frame", bytes({0xFF, 0xD8}) + app0 + std::string(8, '\0'), std::nullopt},
      {"gif", std::string("GIF89a") + std::string(20, '\1'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(imageSize(c.data), c.expected);
  }
  EXPECT_DOUBLE_EQ(*imageAspect(pngHeader(720, 1280)), 0.5625);
  EXPECT_FALSE(imageAspect("nothing"));
}

}  // namespace
}  // namespace zelvo::api
