#pragma once

#include "support/temp_folder.h"

namespace zelvo::test {

// Gives this test process a home, data, cache and config folder of its own (a fresh temporary folder), so no test
// reads or writes the user's folders, and tests running side by side never share a kept file. GStreamer's plugin
// registry stays where it was: building it again in every process would cost seconds each.
class OwnUserFolders {
 public:
  OwnUserFolders();
  OwnUserFolders(const OwnUserFolders&) = delete;
  OwnUserFolders& operator=(const OwnUserFolders&) = delete;

 private:
  TempFolder root_;
};

}  // namespace zelvo::test
