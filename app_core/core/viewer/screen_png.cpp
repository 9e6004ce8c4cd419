/*
 * Encodes 32-bit screen pixels as an RGB PNG in memory through libpng. Bytes are gathered by
 * append() as libpng writes them, and an empty vector stands for bad arguments or a failed encode.
 */
#include "core/viewer/screen_png.h"

#include <png.h>
#include <zlib.h>

#include <bit>

namespace zelvo::viewer {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given explicitly because libpng would otherwise use its own flush, which takes the io pointer
// for a FILE.
void flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> encodeScreenPng(const std::uint8_t* pixels, int width, int height, int stride) {
  static_assert(std::endian::native == std::endian::little, "rows are read as B, G, R, x bytes");
  std::vector<std::uint8_t> out;
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  // libpng reports its errors by a long jump back here; nothing with a destructor lives between here and a write.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    // Also reached with a null info, which libpng accepts here; bytes already written are dropped
    // so no partial PNG gets out.
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The fastest level and unfiltered rows trade file size for speed.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_set_bgr(png);
  // Drops the fourth byte of each pixel, while the call above swaps B and R.
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int row = 0; row < height; ++row) {
    // Rows are stepped by stride, which may be larger than width * 4.
    png_write_row(png, pixels + static_cast<std::ptrdiff_t>(row) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace zelvo::viewer
