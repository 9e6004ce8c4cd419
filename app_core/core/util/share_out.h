#pragma once

#include <string>

#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo {

class MethodChannels;

// Hands a text to the desktop's share sheet through the "cloudphone/share" channel.
class ShareOut {
 public:
  ShareOut() = delete;

  // True when the platform accepted the text within 2 s; false when nobody serves the channel (the case on this
  // desktop), on an error answer or at the time limit, so the caller can fall back to copying.
  static Task<bool> text(std::string text);  // the process's channels, the limit on the system clock
  static Task<bool> text(std::string text, MethodChannels& channels, Clock& clock);
};

}  // namespace zelvo
