/*
 * Turns the codes seen by the camera into at most one sign-in request id. Once detect has accepted
 * a link, handled_ makes later calls return none; other codes go through reject, whose timer takes
 * the message down again.
 */
#include "core/auth/sign_in_scan.h"

#include "core/api/app_links.h"

namespace zelvo::auth {

std::optional<std::string> SignInScan::detect(const std::vector<ScannedCode>& codes) {
  if (warming_) {
    // The reader works now.
    warming_ = false;
    changed();
  }
  if (handled_) return std::nullopt;
  for (const ScannedCode& code : codes) {
    if (!code.rawValue) continue;
    if (std::optional<std::string> id = api::AppLinks::signInRequestId(*code.rawValue)) {
      handled_ = true;
      clearTimer_.cancel();
      return id;
    }
    // A code held before the camera can turn up in picture after picture; without this test each
    // one would start the three seconds again.
    if (code.rawValue == lastRejected_) continue;
    reject(*code.rawValue);
  }
  return std::nullopt;
}

void SignInScan::detectError(std::string_view message) {
  if (warming_ || message.find("barcode module") == std::string_view::npos) return;
  warming_ = true;
  changed();
}

void SignInScan::reject(const std::string& raw) {
  lastRejected_ = raw;
  rejection_ = kRejection;
  changed();
  clearTimer_ = clock().startTimer(kRejectionShown, [this] {
    rejection_.reset();
    // Forgotten together with the message, so that the same code can be rejected anew.
    lastRejected_.reset();
    changed();
  });
}

std::string cameraProblemText(CameraProblem problem) {
  switch (problem) {
    case CameraProblem::permissionDenied:
      return "Allow Zelvo Cloud to use the camera in your phone's settings, then try again.";
    case CameraProblem::noCamera:
      return "This phone has no camera the scanner can use.";
    case CameraProblem::other:
      break;
  }
  return "The camera couldn't start. Try again.";
}

void SignInScan::changed() {
  if (onChanged) onChanged();
}

}  // namespace zelvo::auth
