#pragma once

#include <cairomm/surface.h>

#include <cstdint>

namespace zelvo::test {

// One pixel of an ARGB32 image surface a painter drew on, premultiplied as Cairo keeps it.
struct SurfacePixel {
  int r, g, b, a;
};

inline SurfacePixel surfacePixel(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  const unsigned char* row = surface->get_data() + y * surface->get_stride();
  const auto value = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
  return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF),
          static_cast<int>(value >> 24)};
}

}  // namespace zelvo::test
