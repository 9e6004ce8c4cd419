#pragma once

#include <memory>

#include "core/desktop/google/google_browser_sign_in.h"
#include "core/util/async/task.h"

namespace zelvo {

// What the rest of the program calls for Google sign-in.
class GoogleAuth {
 public:
  GoogleAuth() = delete;

  // Starts a browser sign-in with the process's settings on `clock`, cancelling one still running.
  static std::shared_ptr<GoogleBrowserSignIn> startInBrowser(Clock& clock);
  // Whether a native Google sign-in flow exists here: never on this platform.
  static bool supported() { return false; }
  // Signs a native Google account out when one was used; with no native flow, nothing to do.
  [[nodiscard]] static Task<void> signOut();
};

}  // namespace zelvo
