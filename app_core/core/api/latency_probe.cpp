#include "core/api/latency_probe.h"

#include <algorithm>
#include <cmath>

#include "core/api/soup_transport.h"
#include "core/util/async/with_timeout.h"
#include "core/util/clock.h"

namespace zelvo::api {
namespace {

// Connects within the step limit; the samples follow at once on the kept-alive connection, so nothing is gained
// by keeping it idle longer than a few seconds.
std::unique_ptr<ApiTransport> ownClient(std::chrono::microseconds timeout, Clock& clock) {
  return createTransport(
      TransportLimits{std::chrono::duration_cast<std::chrono::milliseconds>(timeout), std::chrono::seconds(5)}, clock);
}

}  // namespace

LatencyProbe::LatencyProbe() : LatencyProbe(Options{}) {}

LatencyProbe::LatencyProbe(Options options)
    : clock_(options.clock ? *options.clock : appClock()),
      client_(options.client ? std::move(options.client) : ownClient(options.timeout, clock_)),
      samples_(options.samples),
      timeout_(options.timeout) {}

LatencyProbe::~LatencyProbe() { close(); }

void LatencyProbe::close() {
  closed_ = true;
  if (inFlight_) inFlight_->abort();
}

int LatencyProbe::medianMilliseconds(std::vector<std::chrono::microseconds> samples) {
  std::sort(samples.begin(), samples.end());
  const double micros = static_cast<double>(samples[samples.size() / 2].count());
  return std::max(1, static_cast<int>(std::lround(micros / 1000.0)));
}

Task<std::optional<int>> LatencyProbe::measure(std::string address) {
  // The first request pays for name lookup and the handshakes; it is not timed.
  if (!co_await probe(address)) co_return std::nullopt;
  std::vector<std::chrono::microseconds> times;
  for (int i = 0; i < samples_; ++i) {
    const MonotonicTime start = clock_.monotonicNow();
    const bool ok = co_await probe(address);
    if (!ok) break;
    times.push_back(clock_.monotonicNow() - start);
  }
  if (times.empty()) co_return std::nullopt;
  co_return medianMilliseconds(std::move(times));
}

Task<bool> LatencyProbe::probe(std::string address) {
  if (closed_) co_return false;
  try {
    std::unique_ptr<ApiRequest> request = co_await withTimeout(timeout_, client_->open("GET", address), clock_);
    if (closed_) co_return false;
    inFlight_ = request.get();
    struct Clear {
      ApiRequest*& slot;
      ~Clear() { slot = nullptr; }
    } clear{inFlight_};
    request->setFollowRedirects(false);  // a redirect answer is an answer: the server is there
    request->header("accept", "*/*");
    std::unique_ptr<ApiResponse> response = co_await withTimeout(timeout_, request->close(), clock_);
    co_await withTimeout(timeout_, response->drain(), clock_);
    const int status = response->statusCode();
    co_return status >= 200 && status <= 399;
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;  // the caller's own cancellation
  } catch (const std::exception&) {
    // a failed request is a missing sample
  }
  co_return false;
}

}  // namespace zelvo::api
