#pragma once

#include <string>

namespace zelvo::viewer {

// A toast the viewer asks its screen to show.
struct ViewerToast {
  enum class Kind { maintenance, soundOff, notice, copied, plainOnly, eased, qualityRefused, captureFailed };
  Kind kind;
  std::string text;
};

}  // namespace zelvo::viewer
