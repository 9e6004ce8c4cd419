#pragma once

#include <string>
#include <vector>

namespace zelvo {

// The phone viewer's key chords, as the shortcuts list shows them.
class DesktopKeys {
 public:
  DesktopKeys() = delete;

  // The chord that rotates the phone; a new list on every call.
  static std::vector<std::string> rotateKeys() { return {"Ctrl", "Shift", "R"}; }
};

}  // namespace zelvo
