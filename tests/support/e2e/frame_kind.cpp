#include "support/e2e/frame_kind.h"

#include <algorithm>
#include <unordered_map>

namespace zelvo::e2e {

FrameLook frameLookOf(const Screen& frame, int rowStep) {
  FrameLook look;
  // Every fourth pixel of the rows read: a page's text and drawings cover far more than that grid misses.
  std::unordered_map<std::uint32_t, std::size_t> colours;
  std::size_t seen = 0;
  std::size_t dark = 0;
  for (int y = 0; y < frame.height; y += std::max(rowStep, 1)) {
    for (int x = 0; x < frame.width; x += 4) {
      const unsigned char* p = frame.at(x, y);
      ++seen;
      if (p[0] <= 8 && p[1] <= 8 && p[2] <= 8) ++dark;
      ++colours[(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]];
    }
  }
  if (seen == 0) return look;
  std::size_t most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  look.dark = static_cast<double>(dark) / static_cast<double>(seen);
  look.commonest = static_cast<double>(most) / static_cast<double>(seen);
  return look;
}

FrameKind frameKindOf(const FrameLook& look) {
  if (look.dark >= 0.99) return FrameKind::black;
  // A page holds a title, a mark or a glow; a window that only shows its ground is one colour almost everywhere.
  return look.commonest >= 0.995 ? FrameKind::blank : FrameKind::painted;
}

FrameKind frameKindOf(const Screen& frame) { return frameKindOf(frameLookOf(frame, 4)); }

const char* frameKindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::black:
      return "black";
    case FrameKind::blank:
      return "blank";
    case FrameKind::painted:
      return "painted";
  }
  return "?";
}

std::uint64_t frameDigest(const Screen& frame) {
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
  for (const unsigned char byte : frame.rgb) digest = (digest ^ byte) * 1099511628211ull;
  return digest;
}

}  // namespace zelvo::e2e
