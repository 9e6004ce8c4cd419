/*
 * Passes browser sign-in on to GoogleDesktopAuth; sign-out completes at once, with no native
 * account to end.
 */
#include "core/desktop/google/google_auth.h"

#include "core/desktop/google/google_desktop_auth.h"

namespace zelvo {

std::shared_ptr<GoogleBrowserSignIn> GoogleAuth::startInBrowser(Clock& clock) {
  return GoogleDesktopAuth::start(clock);
}

Task<void> GoogleAuth::signOut() {
  if (!supported()) co_return;
}

}  // namespace zelvo
