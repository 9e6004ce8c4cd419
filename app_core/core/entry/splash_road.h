#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/api/pending_prompt.h"
#include "core/util/async/cancellation.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo {

class AppState;

// What the splash reads and asks on its way.
class SplashRoles {
 public:
  virtual ~SplashRoles() = default;
  virtual bool signedIn() const = 0;
  virtual bool suspended() const = 0;
  // The stored session, else the first remembered account; runs on the app state's life, never the splash's.
  [[nodiscard]] virtual Task<bool> tryRestore() = 0;
  virtual CancellationToken restoreLife() const = 0;
  [[nodiscard]] virtual Task<std::optional<api::PendingPrompt>> readPrompt() = 0;
  [[nodiscard]] virtual Task<void> clearPrompt() = 0;
  // Whether "onboarding_seen" holds any value.
  [[nodiscard]] virtual Task<bool> onboardingSeen() = 0;
};

// The roles over the app state, the pending-prompt store and the local store.
std::unique_ptr<SplashRoles> splashRolesOf(AppState& state);

// The shell at a tab (0 the phones, 3 the account), with the profile page (an "email_change" prompt) or the security
// page (any other prompt) over it.
struct SplashToShell {
  int tab = 0;
  std::optional<api::PendingPrompt> promptPage;
};
// The signed-out entry.
struct SplashToEntry {
  std::optional<api::PendingPrompt> prompt;
  bool onboardingSeen = false;
};
using SplashTarget = std::variant<SplashToShell, SplashToEntry>;

// The splash's way out: restore (at most 4 s), read a waiting prompt, and name the page that replaces the splash,
// signed out no earlier than 1.6 s after the road was made. None: the splash stops where it is (it is no longer
// shown, or the account is suspended and the support-only gate takes over).
class SplashRoad {
 public:
  static constexpr std::chrono::seconds kRestoreLimit{4};
  static constexpr std::chrono::milliseconds kMinimumShown{1600};
  static constexpr const char* kLoginPrompt = "login_2fa";

  struct Checks {
    std::function<bool()> shown;    // the splash is still shown
    std::function<bool()> current;  // its page is still the current page of its navigator
    // The signed-out entry the road is about to name, told before the minimum is waited out so its page can be
    // made meanwhile. Optional; the target named in the end is the one to show.
    std::function<void(const SplashToEntry&)> early;
  };

  // The stopwatch starts at `created` (the splash's creation), else here.
  SplashRoad(SplashRoles& roles, Checks checks, Clock& clock, std::optional<MonotonicTime> created = std::nullopt);
  ~SplashRoad();
  SplashRoad(const SplashRoad&) = delete;
  SplashRoad& operator=(const SplashRoad&) = delete;

  [[nodiscard]] Task<std::optional<SplashTarget>> run();

  // A restore that ran past the limit and then brought a session calls `late` (once, if it has not yet ended);
  // a restore still running when the road is dropped keeps the hook.
  void onLateRestore(std::function<void()> late);
  bool restoreGaveUp() const;

 private:
  struct Race;

  [[nodiscard]] Task<bool> restore();

  SplashRoles& roles_;
  Checks checks_;
  Clock& clock_;
  MonotonicTime created_;
  std::shared_ptr<Race> race_;
};

}  // namespace zelvo
