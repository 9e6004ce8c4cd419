#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/qr_scanner.h"
#include "core/util/clock.h"

namespace zelvo::auth {

// What the sign-in scanner makes of the codes it sees: the first sign-in link is taken, once; any other code
// raises a short rejection, shown once per code until it clears after three seconds.
class SignInScan {
 public:
  static constexpr std::chrono::seconds kRejectionShown{3};
  static constexpr const char* kRejection = "That isn't a Zelvo Cloud sign-in code";

  // A rejection clears on the clock `clock` gives when it is raised (a screen's is known once it is in a window).
  explicit SignInScan(std::function<Clock&()> clock) : clock_(std::move(clock)) {}

  // What the view shows changed.
  std::function<void()> onChanged;

  // The codes of one picture; the request id of the sign-in link accepted from them, once.
  std::optional<std::string> detect(const std::vector<ScannedCode>& codes);
  // A failure of the code reader: the warm-up of a reader that is still loading is shown, nothing else.
  void detectError(std::string_view message);

  bool handled() const { return handled_; }
  bool warming() const { return warming_; }
  const std::optional<std::string>& rejection() const { return rejection_; }

 private:
  void reject(const std::string& raw);
  void changed();
  Clock& clock() const { return clock_(); }

  std::function<Clock&()> clock_;
  bool handled_ = false;
  bool warming_ = false;
  std::optional<std::string> lastRejected_;
  std::optional<std::string> rejection_;
  Timer clearTimer_;
};

// What the scanner page says in place of the picture when the camera cannot be used.
std::string cameraProblemText(CameraProblem problem);

}  // namespace zelvo::auth
