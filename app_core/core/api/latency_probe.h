#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api_transport.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::api {

// Measures the round trip to a server region by timing small GET requests on one kept-alive connection. Made for one
// measurement and closed by its user afterwards; it must outlive a running `measure`.
class LatencyProbe {
 public:
  struct Options {
    // Its own when none: connecting within `timeout`, dropping its idle connection after 5 s. A given client is
    // used with its own limits.
    std::unique_ptr<ApiTransport> client;
    int samples = 5;
    std::chrono::microseconds timeout = std::chrono::seconds(2);  // per step of each request
    // What the samples and limits are timed on: the owner's clock, the process's when none.
    Clock* clock = nullptr;
  };
  LatencyProbe();
  explicit LatencyProbe(Options options);
  ~LatencyProbe();
  LatencyProbe(const LatencyProbe&) = delete;
  LatencyProbe& operator=(const LatencyProbe&) = delete;

  // The median round trip in whole milliseconds (at least 1), none when nothing could be measured. Never throws.
  [[nodiscard]] Task<std::optional<int>> measure(std::string address);
  // Aborts any request in flight; every later request fails at once.
  void close();

  // The element at count / 2 of the sorted samples, in milliseconds rounded half away from zero, at least 1.
  // `samples` must not be empty.
  static int medianMilliseconds(std::vector<std::chrono::microseconds> samples);

 private:
  [[nodiscard]] Task<bool> probe(std::string address);

  Clock& clock_;
  std::unique_ptr<ApiTransport> client_;
  int samples_;
  std::chrono::microseconds timeout_;
  bool closed_ = false;
  ApiRequest* inFlight_ = nullptr;
};

}  // namespace zelvo::api
