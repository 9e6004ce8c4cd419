#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <optional>
#include <string>

#include "core/util/async/task.h"
#include "core/util/gptr.h"

namespace zelvo {

// The next bytes of `stream`, at most `count`; empty at its end. Throws as `throwIfGError` does.
[[nodiscard]] Task<GPtr<GBytes>> readChunk(GInputStream* stream, gsize count);

// The rest of `stream` as text, read chunk by chunk; none as soon as it is longer than `limit` bytes (the rest is
// left unread).
[[nodiscard]] Task<std::optional<std::string>> readAtMost(GInputStream* stream, std::size_t limit);

}  // namespace zelvo
