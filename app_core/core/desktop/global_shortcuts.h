#pragma once

#include <string>

namespace zelvo {

// The app's own window-wide key chords.
class GlobalShortcuts {
 public:
  GlobalShortcuts() = delete;

  // The modifier shown for the chords the app keeps for itself.
  static std::string reservedLabel() { return "Ctrl"; }
};

}  // namespace zelvo
