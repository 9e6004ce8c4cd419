// Region latency: the round trip to each region that takes orders, measured together and shared between callers.
#include <utility>

#include "core/api/latency_probe.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"

namespace zelvo {

namespace {

constexpr auto kLatencyFresh = std::chrono::seconds(300);
constexpr int kProbeSamples = 5;
constexpr auto kProbeLimit = std::chrono::seconds(2);

// Only an absolute http(s) address with a host is worth a request.
bool probeable(const std::string& address) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (address.starts_with(scheme) && address.size() > scheme.size() && address[scheme.size()] != '/') return true;
  }
  return false;
}

}  // namespace

// ---- Region latency --------------------------------------------------------------------------------------------

Task<void> AppState::ensureRegionLatency(bool picker) {
  // A phone being viewed needs the network more than the store's figures do.
  const bool fresh = catalogue_.latencyAt && appClock().now() - *catalogue_.latencyAt < kLatencyFresh;
  if (fresh || (!picker && openViewers_ > 0)) co_return;
  co_await measureRegionLatency();
}

Task<void> AppState::measureRegionLatency(bool force) {
  if (!catalogue_.latencyRun || force) {
    Completer<void> done;
    catalogue_.latencyRun = done.future();
    spawn("catalogue", "latency", runLatency(++catalogue_.latencyRuns, std::move(done)), alive_.token());
  }
  Future<void> run = *catalogue_.latencyRun;
  co_await run;
}

Task<void> AppState::runLatency(std::uint64_t run, Completer<void> done) {
  co_await measureEachRegion();
  // A forced run that replaced this one keeps its own place.
  if (run == catalogue_.latencyRuns) catalogue_.latencyRun.reset();
  catalogue_.latencyAt = appClock().now();
  done.complete();
}

Task<void> AppState::measureEachRegion() {
  std::vector<std::pair<std::string, std::string>> targets;
  for (const models::Region& region : catalogue_.regions) {
    if (region.available && region.probeUrl) targets.emplace_back(region.code, *region.probeUrl);
  }
  if (targets.empty()) co_return;
  // A region with a value keeps showing it while it is measured again.
  bool marked = false;
  for (const auto& [code, address] : targets) {
    models::RegionLatency& entry = catalogue_.latency[code];
    if (entry.ms) continue;
    marked = marked || !entry.measuring;
    entry.measuring = true;
  }
  if (marked) notifyListeners();
  std::vector<Future<void>> probes;
  for (const auto& [code, address] : targets) {
    probes.push_back(started("catalogue", measureRegion(code, address), alive_.token()));
  }
  for (Future<void>& probe : probes) co_await probe;
}

Task<void> AppState::measureRegion(std::string code, std::string address) {
  std::optional<int> ms;
  if (probeable(address)) {
    api::LatencyProbe::Options options;
    options.samples = kProbeSamples;
    options.timeout = kProbeLimit;
    api::LatencyProbe probe(std::move(options));
    struct Close {
      api::LatencyProbe& probe;
      ~Close() { probe.close(); }
    } close{probe};
    ms = co_await probe.measure(address);
  }
  if (disposed_) co_return;
  catalogue_.latency[code] = models::RegionLatency{.measuring = false, .ms = ms};
  notifyListeners();
}

}  // namespace zelvo
