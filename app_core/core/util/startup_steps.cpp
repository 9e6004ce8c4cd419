#include "core/util/startup_steps.h"

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/util/debug_log.h"

namespace zelvo {
namespace {

// Main thread only, as every caller is: a start happens once per process.
struct Start {
  std::set<std::string, std::less<>> seen;
  bool settled = false;
  std::vector<std::function<void()>> waiting;
};

Start& start() {
  static Start state;
  return state;
}

}  // namespace

void startupStep(std::string_view step) {
  Start& state = start();
  if (state.seen.contains(step)) return;
  state.seen.emplace(step);
  // The machine's monotonic clock, which a watching process shares: its own reading of the line comes late.
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  debugLog("startup", std::string(step) + " @" + std::to_string(now.count()));
}

void markStartSettled() {
  Start& state = start();
  if (state.settled) return;
  state.settled = true;
  startupStep("settled");
  for (auto& action : std::exchange(state.waiting, {})) action();
}

void whenStartSettled(std::function<void()> action) {
  Start& state = start();
  if (state.settled) {
    action();
    return;
  }
  state.waiting.push_back(std::move(action));
}

}  // namespace zelvo
