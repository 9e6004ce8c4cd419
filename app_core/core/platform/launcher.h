#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/async/task.h"

namespace zelvo {

// Opens addresses in the desktop's browser or mail program. Never throws; a false answer lets the caller show the
// address instead.
class Launcher {
 public:
  Launcher() = delete;

  // Whether the desktop took the address: false in test mode, for a blank or refused address, and when the opener
  // failed or found no program for it.
  static Task<bool> open(std::string address);
  // The same on this platform, which has no in-app browser.
  static Task<bool> openInApp(std::string address);
  // For pages that lead back into the app through a link.
  static Task<bool> openToReturn(std::string address);

  // The address to hand over (trimmed), or none when it may not be opened: only https, mailto, and http to this
  // computer; never one that begins with "-", which the opener would read as an option, nor one with a control
  // character. A mail address keeps only the fields "to", "cc", "bcc", "subject" and "body".
  static std::optional<std::string> launchable(std::string_view address);

  // The address as a log may show it: without query or fragment, which can carry tokens.
  static std::string forLog(std::string_view address);
};

}  // namespace zelvo
