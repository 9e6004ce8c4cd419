#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/endpoint_types.h"
#include "core/util/async/task.h"
#include "core/util/async/timer.h"
#include "core/util/clock.h"

namespace zelvo {
class PhonesStore;
}

namespace zelvo::devices {

// Phone id and what went wrong for it, in the order the phones were given.
using BatchFailures = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::seconds kThrottleWait{10};
inline constexpr std::size_t kBulkPart = 50;
inline constexpr std::size_t kEachLanes = 3;

// Awaits `call`; when the service throttled it (and it is not the daily share cap), tells `onThrottled`, waits 10 s
// and awaits it once more. Every other failure reaches the caller unchanged.
template <class T>
Task<T> retryOnceWhenThrottled(std::function<Task<T>()> call, std::function<void()> onThrottled, Clock& clock) {
  bool throttled = false;
  try {
    Task<T> first = call();
    co_return co_await std::move(first);
  } catch (const api::ApiException& error) {
    if (!error.isRateLimited() || error.isDailyShareCap()) throw;
    throttled = true;
  }
  if (throttled && onThrottled) onThrottled();
  co_await sleepFor(kThrottleWait, clock);
  Task<T> again = call();
  co_return co_await std::move(again);
}

// One call per phone, at most three at a time, started in the given order. A service error becomes that phone's
// failure; any other error ends the run.
[[nodiscard]] Task<BatchFailures> runEach(std::vector<std::string> ids,
                                          std::function<Task<void>(std::string id)> call);

// Starts, stops or restarts the phones through the bulk route in parts of 50, one after another, each part under
// its own idempotency key kept for its resends; falls back to one request per phone once the route proved
// missing. `onThrottled` hears each wait for a throttled part.
[[nodiscard]] Task<BatchFailures> powerRun(PhonesStore& phones, api::PowerAction action, std::vector<std::string> ids,
                                           std::function<void()> onThrottled);

}  // namespace zelvo::devices
