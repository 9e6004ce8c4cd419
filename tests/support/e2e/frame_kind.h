#pragma once

#include <cstdint>

#include "support/e2e/desktop_session.h"

namespace zelvo::e2e {

// What a captured window shows: nothing yet (black), one flat colour (blank), or a drawn page.
enum class FrameKind { black, blank, painted };

// The shares of a picture's pixels that are dark and that its commonest colour covers, read on every fourth pixel
// of every `rowStep`th row.
struct FrameLook {
  double dark = 1;
  double commonest = 1;
};
FrameLook frameLookOf(const Screen& frame, int rowStep);
FrameKind frameKindOf(const FrameLook& look);
FrameKind frameKindOf(const Screen& frame);
const char* frameKindName(FrameKind kind);

// A digest of the pixels, to tell one frame from the next.
std::uint64_t frameDigest(const Screen& frame);

}  // namespace zelvo::e2e
