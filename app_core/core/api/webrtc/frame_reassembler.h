#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/util/gptr.h"

namespace zelvo::api {

// Joins the chunks of the "frames" data channel into whole pictures. Each chunk is one binary message: a 12-byte
// big-endian header (frame id u32, chunk index u16, chunk count u16, total size u32, 0 when not announced) and the
// chunk's bytes. Chunks of a frame may come in any order; a chunk of another frame id drops the frame in progress.
// Chunks are kept as references to the received messages; a frame is copied once, when it is joined.
class FrameReassembler {
 public:
  static constexpr std::size_t kHeaderSize = 12;

  // The whole frame once its last chunk arrives, else null. A joined frame whose size differs from a non-zero
  // announced total is dropped and logged.
  GPtr<GBytes> add(GBytes* message);
  // Forgets the frame in progress.
  void reset();

 private:
  std::optional<std::uint32_t> frameId_;
  std::vector<GPtr<GBytes>> chunks_;
  std::size_t received_ = 0;
  std::uint32_t total_ = 0;
};

}  // namespace zelvo::api
