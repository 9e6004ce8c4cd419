#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::devices {

// What the phone list's refresh asks of its screen and the app state.
class ListPollHost {
 public:
  virtual ~ListPollHost() = default;
  // Any phone changing state or running an operation: the 4 s rhythm.
  virtual bool anyPhoneChanging() const = 0;
  // The list's page is the top page of its stack (or it has none): ticks under a covering page only reschedule.
  virtual bool onTop() const = 0;
  // The reload (failures stay inside), then what follows it unawaited (stale pictures, warming gateways).
  [[nodiscard]] virtual Task<void> reload() = 0;
  virtual void afterReload() = 0;
};

// The list's own refresh: one timer at a time, its interval chosen when it is set, running only while the app is
// in the foreground. Becoming visible reloads at once and starts a full interval; becoming hidden stops it.
class ListPoll {
 public:
  static constexpr std::chrono::seconds kBusy{4};
  static constexpr std::chrono::seconds kCalm{15};

  // Each wait runs on the clock `clock` gives when it starts (a screen's is known once it is in a window).
  ListPoll(ListPollHost& host, std::function<Clock&()> clock);
  ListPoll(const ListPoll&) = delete;
  ListPoll& operator=(const ListPoll&) = delete;

  void start();
  // Only a change counts.
  void setVisible(bool visible);
  bool visible() const { return visible_; }
  // The interval of the pending timer, or none.
  std::optional<std::chrono::seconds> pending() const;
  // Reloads now (the app came back), then the usual follow-up.
  void reloadNow();

 private:
  void schedule();
  [[nodiscard]] Task<void> tick();
  [[nodiscard]] Task<void> reloadThenFollow();

  ListPollHost& host_;
  std::function<Clock&()> clock_;
  bool visible_ = true;
  Timer timer_;
  std::optional<std::chrono::seconds> interval_;
  AliveGuard alive_;
};

}  // namespace zelvo::devices
