#include "core/entry/splash_road.h"

#include <algorithm>

#include "core/api/cloud_phone_api.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

class AppSplashRoles final : public SplashRoles {
 public:
  explicit AppSplashRoles(AppState& state) : state_(state), prompts_(methodChannels(), state.clock()) {}
  bool signedIn() const override { return state_.signedIn(); }
  bool suspended() const override { return state_.suspension().has_value(); }
  Task<bool> tryRestore() override { return state_.tryRestore(); }
  CancellationToken restoreLife() const override { return state_.scope().token(); }
  Task<std::optional<api::PendingPrompt>> readPrompt() override { return prompts_.read(); }
  Task<void> clearPrompt() override { return prompts_.clear(); }
  Task<bool> onboardingSeen() override {
    co_return (co_await state_.api().localStore().read("onboarding_seen")).has_value();
  }

 private:
  AppState& state_;
  api::PendingPromptStore prompts_;  // on the state's clock
};

Task<bool> awaitRestored(Future<bool> restored) { co_return co_await restored; }

}  // namespace

std::unique_ptr<SplashRoles> splashRolesOf(AppState& state) { return std::make_unique<AppSplashRoles>(state); }

// The restore and whoever still waits for it: the splash for at most the limit, then perhaps the late hook.
struct SplashRoad::Race {
  Completer<bool> done;
  bool gaveUp = false;
  std::function<void()> late;

  static Task<void> run(Task<bool> restore, std::shared_ptr<Race> race) {
    bool restored = false;
    try {
      restored = co_await std::move(restore);
    } catch (const std::exception& error) {
      debugLog("splash", std::string("not restored (") + error.what() + ")");
    }
    if (!race->gaveUp) {
      race->done.complete(restored);
      co_return;
    }
    if (restored && race->late) std::exchange(race->late, nullptr)();
  }
};

SplashRoad::SplashRoad(SplashRoles& roles, Checks checks, Clock& clock, std::optional<MonotonicTime> created)
    : roles_(roles), checks_(std::move(checks)), clock_(clock), created_(created.value_or(clock.monotonicNow())) {}

SplashRoad::~SplashRoad() = default;

void SplashRoad::onLateRestore(std::function<void()> late) {
  if (race_ && race_->gaveUp) race_->late = std::move(late);
}

bool SplashRoad::restoreGaveUp() const { return race_ && race_->gaveUp; }

Task<bool> SplashRoad::restore() {
  if (roles_.signedIn()) co_return true;
  race_ = std::make_shared<Race>();
  Future<bool> restored = race_->done.future();
  // Spawned on the app state's life: the limit below ends only this wait, never the restore.
  spawn("splash", "restore", Race::run(roles_.tryRestore(), race_), roles_.restoreLife());
  try {
    co_return co_await withTimeout(kRestoreLimit, awaitRestored(restored), clock_);
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
    race_->gaveUp = true;
    debugLog("splash", "the restore took longer than its limit");
  } catch (const std::exception&) {
    // Abandoned: the app state went while restoring.
  }
  co_return false;
}

Task<std::optional<SplashTarget>> SplashRoad::run() {
  if (!checks_.shown()) co_return std::nullopt;
  const bool restored = co_await restore();
  if (!checks_.shown()) co_return std::nullopt;
  // The support-only gate takes the place of the whole navigator, this splash included.
  if (restored && roles_.suspended()) co_return std::nullopt;
  std::optional<api::PendingPrompt> prompt = co_await roles_.readPrompt();
  if (!checks_.shown() || !checks_.current()) co_return std::nullopt;

  if (restored) {
    if (prompt && prompt->kind != kLoginPrompt) co_return SplashToShell{3, std::move(prompt)};
    // A second factor asked for at a sign-in that has since completed.
    if (prompt) co_await roles_.clearPrompt();
    co_return SplashToShell{0, std::nullopt};
  }

  // Only a second factor's prompt goes on to the entry; whether the welcome was seen is read before the wait, so the
  // entry can be made while the minimum runs out.
  const bool keepsPrompt = prompt && prompt->kind == kLoginPrompt;
  const bool seen = keepsPrompt || co_await roles_.onboardingSeen();
  if (!checks_.shown()) co_return std::nullopt;
  const auto remaining = [this] {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock_.monotonicNow() - created_);
    return std::chrono::duration_cast<std::chrono::microseconds>(kMinimumShown) - elapsed;
  };
  if (remaining().count() > 0) {
    if (checks_.early) checks_.early(SplashToEntry{keepsPrompt ? prompt : std::nullopt, seen});
    // Measured after the entry was made ahead: the time that took is part of the minimum, not added to it.
    co_await sleepFor(std::max(remaining(), std::chrono::microseconds::zero()), clock_);
    if (!checks_.shown()) co_return std::nullopt;
  }
  if (prompt && !keepsPrompt) {
    co_await roles_.clearPrompt();
    prompt.reset();
    if (!checks_.shown()) co_return std::nullopt;
  }
  co_return SplashToEntry{std::move(prompt), seen};
}

}  // namespace zelvo
