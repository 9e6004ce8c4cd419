// The catalogue: plans and regions from the service, loaded once for every caller, and the store's refresh.
#include <utility>

#include "core/state/catalogue_store.h"

#include "core/api/api_exception.h"
#include "core/api/latency_probe.h"
#include "core/models/catalogue_from_views.h"
#include "core/platform/web_address.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"

namespace zelvo {

namespace {

// The comparison below is strict, so a catalogue loaded 599 s ago is still fresh and one loaded
// exactly 600 s ago is loaded again.
constexpr auto kCatalogueFresh = std::chrono::seconds(600);

// An empty time gives false, so something not yet loaded counts as stale rather than fresh.
bool within(const std::optional<Instant>& at, std::chrono::seconds span, Instant now) { return at && now - *at < span; }

constexpr auto kLatencyFresh = std::chrono::seconds(300);
constexpr int kProbeSamples = 5;
constexpr auto kProbeLimit = std::chrono::seconds(2);

// Only an absolute http(s) address with a host is worth a request.
bool probeable(const std::string& address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  return parsed && parsed->isWeb();
}

}  // namespace

// The listener captures this, so its connection is kept as a member. It is declared last and is
// therefore destroyed before the state the callback clears.
CatalogueStore::CatalogueStore(SessionScope& scope, CatalogueService& service, const ViewerActivity& viewers)
    : scope_(scope), service_(service), viewers_(viewers) {
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { endOffersSession(); });
}

// Once the scope is disposed no event goes out, so a load that finishes late does not wake
// listeners.
void CatalogueStore::notify(CatalogueChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(CatalogueChanged{topic});
}

// ---- Plans and regions -----------------------------------------------------------------------------------------

Task<void> CatalogueStore::ensureCatalogue() {
  if (within(catalogue_.loadedAt, kCatalogueFresh, scope_.clock().now())) co_return;
  // The freshness check comes before the join, so a caller with a fresh catalogue returns without
  // touching the shared flight.
  const Future<void> load = catalogueLoad_.join(
      scope_.token(), [this] { return shareCatalogLoad(); }, &scope_.work());
  co_await load;
}

// Ends a standard exception here so that joined callers resume normally, then notifies whether the
// load worked or not.
Task<void> CatalogueStore::shareCatalogLoad() {
  try {
    co_await loadCatalog();
  } catch (const std::exception&) {
    // the plans and regions shown so far stay; catalogFailed tells the store page
  }
  notify(CatalogueChanged::Topic::catalogue);
}

Task<void> CatalogueStore::loadCatalog() {
  // The load is the store's: a caller that stops waiting (a screen that closed) leaves it running to its end.
  const Future<void> load = scope_.start("catalogue", runCatalogLoad());
  co_await load;
}

// Sets the flags that catalogueAwaited and catalogFailed read, and puts them right again before
// any failure travels on to loadCatalog.
Task<void> CatalogueStore::runCatalogLoad() {
  // Taken before the first suspension, because after a cancellation it alone tells whether the
  // members may still be touched.
  const AliveWatch alive = scope_.watch();
  catalogue_.loadFailed = false;
  catalogue_.loading = true;
  std::exception_ptr failure;
  bool cancelled = false;
  try {
    // Both requests are started before either is awaited, so the second does not wait for the
    // first one's answer.
    Future<std::vector<api::ApiPlan>> plans = scope_.start("catalogue", service_.plans());
    Future<std::vector<api::ApiRegion>> regions = scope_.start("catalogue", service_.regions());
    std::vector<api::ApiPlan> planViews = co_await plans;
    std::vector<api::ApiRegion> regionViews = co_await regions;
    // Must follow the regions answer, since that is where the ICE servers come from.
    service_.seedIceServers();
    // Views are converted into locals first. If a conversion throws, the catalogue on show is
    // still whole.
    std::vector<models::Plan> loadedPlans;
    for (const api::ApiPlan& plan : planViews) loadedPlans.push_back(models::planFrom(plan));
    std::vector<models::Region> loadedRegions;
    for (const api::ApiRegion& region : regionViews) loadedRegions.push_back(models::regionFrom(region));
    applyCatalogue(std::move(loadedPlans), std::move(loadedRegions));
  } catch (const Cancelled&) {
    // Leaves before the flags below are written, as they belong to an object that no longer
    // exists.
    if (!alive) throw;  // the store is gone with its scope
    cancelled = true;
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancelled load is not reported as failed, though it still clears loading and reaches the
  // caller as an exception.
  if (failure && !cancelled) catalogue_.loadFailed = true;
  catalogue_.loading = false;
  notify(CatalogueChanged::Topic::catalogue);
  if (failure) std::rethrow_exception(failure);
}

// Setting the time restarts the 600 s window and turns catalogLoaded true. Nothing in this class
// resets it.
void CatalogueStore::applyCatalogue(std::vector<models::Plan> plans, std::vector<models::Region> regions) {
  catalogue_.plans = std::move(plans);
  catalogue_.regions = std::move(regions);
  catalogue_.loadedAt = scope_.clock().now();
}

// Leaves loadedAt alone, so a refresh of the regions does not put off the next full load.
Task<void> CatalogueStore::refreshRegions() {
  std::vector<api::ApiRegion> views;
  try {
    views = co_await service_.regions();
  } catch (const std::exception&) {
    co_return;  // the regions shown so far stay
  }
  // The scope may have been disposed during the request, so this comes before any write to the
  // catalogue.
  if (scope_.disposed()) co_return;
  service_.seedIceServers();
  catalogue_.regions.clear();
  for (const api::ApiRegion& region : views) catalogue_.regions.push_back(models::regionFrom(region));
  keepLatencyOfAvailable(catalogue_.latency, catalogue_.regions);
  notify(CatalogueChanged::Topic::catalogue);
}

// Clears the failure and announces it first, so screens drop the error before the new attempt
// starts.
Task<void> CatalogueStore::retryCatalogue() {
  catalogue_.loadFailed = false;
  notify(CatalogueChanged::Topic::catalogue);
  co_await ensureCatalogue();
}

// Uses loadCatalog rather than ensureCatalogue, so the 600 s window does not hold back a refresh
// the user asked for.
Task<void> CatalogueStore::refreshStore() {
  std::vector<Future<void>> loads;
  loads.push_back(scope_.start("catalogue", loadCatalog()));
  loads.push_back(scope_.start("catalogue", refreshRegions()));
  // Calling an empty std::function throws, so the wallet is skipped until the app state has set
  // it.
  if (walletLoad) loads.push_back(scope_.start("catalogue", walletLoad()));
  loads.push_back(scope_.start("catalogue", loadSpecialOffers()));
  std::exception_ptr failure;
  // Every load is awaited even after one fails. The first failure that is not an ApiException is
  // kept and rethrown at the end.
  for (Future<void>& load : loads) {
    try {
      co_await load;
    } catch (const api::ApiException&) {
      // the store shows what it has
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}


// ---- Region latency --------------------------------------------------------------------------------------------

Task<void> CatalogueStore::ensureRegionLatency(bool picker) {
  // A phone being viewed needs the network more than the store's figures do.
  const bool fresh = catalogue_.latencyAt && scope_.clock().now() - *catalogue_.latencyAt < kLatencyFresh;
  // The picker overrides the open viewers but not the freshness: figures 100 s old are kept in
  // either case.
  if (fresh || (!picker && viewers_.openViewers() > 0)) co_return;
  co_await measureRegionLatency();
}

Task<void> CatalogueStore::measureRegionLatency(bool force) {
  auto start = [this] { return runLatency(); };
  const Future<void> run = force ? latencyRun_.force(scope_.token(), start, &scope_.work())
                                 : latencyRun_.join(scope_.token(), start, &scope_.work());
  co_await run;
}

// The time is stamped after the last probe, so the 300 s count from the end of a run. A run that
// throws keeps the old time.
Task<void> CatalogueStore::runLatency() {
  co_await measureEachRegion();
  catalogue_.latencyAt = scope_.clock().now();
}

Task<void> CatalogueStore::measureEachRegion() {
  // Codes and addresses are copied because refreshRegions may clear the region list while the
  // probes are awaited.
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
    // An event is due only if some entry newly turns to measuring. Entries already marked by an
    // overlapping run raise none.
    marked = marked || !entry.measuring;
    entry.measuring = true;
  }
  if (marked) notify(CatalogueChanged::Topic::latency);
  std::vector<Future<void>> probes;
  for (const auto& [code, address] : targets) {
    probes.push_back(scope_.start("catalogue", measureRegion(code, address)));
  }
  for (Future<void>& probe : probes) co_await probe;
}

// Takes its strings by value, since the coroutine keeps using them after it has suspended.
Task<void> CatalogueStore::measureRegion(std::string code, std::string address) {
  std::optional<int> ms;
  if (probeable(address)) {
    api::LatencyProbe::Options options;
    options.samples = kProbeSamples;
    options.timeout = kProbeLimit;
    options.clock = &scope_.clock();
    api::LatencyProbe probe(std::move(options));
    // Declared after the probe and so destroyed before it, which closes the probe on a normal end
    // and on an exception alike.
    struct Close {
      api::LatencyProbe& probe;
      ~Close() { probe.close(); }
    } close{probe};
    ms = co_await probe.measure(address);
  }
  if (scope_.disposed()) co_return;
  // Replaces the whole entry. With an address that is not probeable, ms is empty and the region
  // stops showing as measuring.
  catalogue_.latency[code] = models::RegionLatency{.measuring = false, .ms = ms};
  notify(CatalogueChanged::Topic::latency);
}


// ---- Special offers --------------------------------------------------------------------------------------------

Task<void> CatalogueStore::loadSpecialOffers() {
  if (!scope_.signedIn()) co_return;
  // Remembered before the request. If it was 3 then and is 4 on return, the answer belongs to an
  // earlier session and is dropped.
  const std::uint64_t generation = scope_.generation();
  std::vector<api::ApiOffer> views;
  try {
    views = co_await service_.offers();
  } catch (const api::ApiException&) {
    co_return;  // the offers shown so far stay
  }
  if (generation != scope_.generation() || scope_.disposed()) co_return;
  // The refusals are read after the wait, so one that arrived during the request still filters
  // this answer.
  catalogue_.offers = offersToShow(views, catalogue_.trialRefused, catalogue_.refusedOffers);
  notify(CatalogueChanged::Topic::offers);
}

// The end of an offer is checked against the clock at each call, so an ended offer drops out
// without a reload.
std::vector<models::SpecialOffer> CatalogueStore::specialOffersFor(const models::Plan& plan) const {
  return offersOn(catalogue_.offers, plan, scope_.clock().now());
}

// Removing the offer hides it now; remembering its id keeps the next load from bringing it back.
void CatalogueStore::offerRefused(const std::string& id) {
  catalogue_.refusedOffers.insert(id);
  std::erase_if(catalogue_.offers, [&id](const models::SpecialOffer& offer) { return offer.id == id; });
  notify(CatalogueChanged::Topic::offers);
}

// A price of 0 cents marks an offer as free. The flag makes later loads leave such offers out too.
void CatalogueStore::freeTrialRefused() {
  catalogue_.trialRefused = true;
  std::erase_if(catalogue_.offers, [](const models::SpecialOffer& offer) { return offer.priceCents == 0; });
  notify(CatalogueChanged::Topic::offers);
}

// Forgets the refusals along with the offers, so the next session's first load is not filtered by
// the last one's.
void CatalogueStore::endOffersSession() {
  catalogue_.offers.clear();
  catalogue_.trialRefused = false;
  catalogue_.refusedOffers.clear();
}

}  // namespace zelvo
