// The catalogue: plans and regions from the service, loaded once for every caller, and the store's refresh.
#include <utility>

#include "core/api/webrtc/webrtc_session.h"
#include "core/models/catalogue_from_views.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"

namespace zelvo {

namespace {

// Ten minutes: a catalogue loaded 599 seconds ago still serves, one loaded 600 seconds ago is
// loaded again.
constexpr auto kCatalogueFresh = std::chrono::seconds(600);

bool within(const std::optional<Instant>& at, std::chrono::seconds span) {
  return at && appClock().now() - *at < span;
}

void seedIceServers(api::CloudPhoneApi& api) {
  if (const auto& servers = api.iceServers()) api::WebRtcSession::seedIceServers(nlohmann::json(*servers));
}

}  // namespace

// ---- Plans and regions -----------------------------------------------------------------------------------------

Task<void> AppState::ensureCatalogue() {
  if (within(catalogue_.loadedAt, kCatalogueFresh)) co_return;
  // Callers that arrive during a load wait on the same future, so two screens opening together
  // cause one load.
  if (!catalogue_.load) {
    Completer<void> done;
    catalogue_.load = done.future();
    spawn("catalogue", "load", shareCatalogLoad(std::move(done)), alive_.token());
  }
  // Copied out of the field, because shareCatalogLoad resets it while this caller may still be
  // waiting.
  Future<void> load = *catalogue_.load;
  co_await load;
}

// Turns a failed load into a normal completion, so callers of ensureCatalogue see no service
// error. A failed request leaves loadedAt as it was, so the next call tries again.
Task<void> AppState::shareCatalogLoad(Completer<void> done) {
  try {
    co_await loadCatalog();
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
    // the plans and regions shown so far stay; catalogFailed tells the store page
  }
  // Cleared before the waiters are told, so one that asks again after a failure starts a new load
  // instead of joining the finished one.
  catalogue_.load.reset();
  notifyListeners();
  done.complete();
}

Task<void> AppState::loadCatalog() {
  catalogue_.loadFailed = false;
  catalogue_.loading = true;
  // Held until the flags are settled and the listeners told, then rethrown for the caller to sort.
  std::exception_ptr failure;
  try {
    // Both requests are started before either is awaited. Nothing is applied until both have
    // answered, so a failed regions request leaves the old plans in place too.
    Future<std::vector<api::ApiPlan>> plans = started("catalogue", api_->plans(), alive_.token());
    Future<std::vector<api::ApiRegion>> regions = started("catalogue", api_->regions(), alive_.token());
    std::vector<api::ApiPlan> planViews = co_await plans;
    std::vector<api::ApiRegion> regionViews = co_await regions;
    seedIceServers(*api_);
    std::vector<models::Plan> loadedPlans;
    for (const api::ApiPlan& plan : planViews) loadedPlans.push_back(models::planFrom(plan));
    std::vector<models::Region> loadedRegions;
    for (const api::ApiRegion& region : regionViews) loadedRegions.push_back(models::regionFrom(region));
    applyCatalogue(std::move(loadedPlans), std::move(loadedRegions));
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) catalogue_.loadFailed = true;
  catalogue_.loading = false;
  notifyListeners();
  if (failure) std::rethrow_exception(failure);
}

void AppState::applyCatalogue(std::vector<models::Plan> plans, std::vector<models::Region> regions) {
  catalogue_.plans = std::move(plans);
  catalogue_.regions = std::move(regions);
  catalogue_.loadedAt = appClock().now();
  const CatalogueLookup lookup = catalogue();
  // Each phone holds its own plan and region, so both are looked up again by id and code;
  // otherwise the list would keep the earlier catalogue's details.
  for (models::CloudPhone& phone : devices_) {
    phone.plan = lookup.planFor(phone.plan.id);
    phone.region = lookup.regionFor(phone.region.code);
  }
}

// Leaves loadedAt alone, so fresh regions do not prolong the ten minutes that ensureCatalogue
// measures.
Task<void> AppState::refreshRegions() {
  std::vector<api::ApiRegion> views;
  try {
    views = co_await api_->regions();
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
    co_return;  // the regions shown so far stay
  }
  if (disposed_) co_return;
  seedIceServers(*api_);
  catalogue_.regions.clear();
  for (const api::ApiRegion& region : views) catalogue_.regions.push_back(models::regionFrom(region));
  keepLatencyOfAvailable(catalogue_.latency, catalogue_.regions);
  notifyListeners();
}

Task<void> AppState::retryCatalogue() {
  catalogue_.loadFailed = false;
  notifyListeners();
  co_await ensureCatalogue();
}

// Calls loadCatalog directly, past the freshness check, so even a catalogue ten seconds old is
// requested again.
Task<void> AppState::refreshStore() {
  // The wallet joins these once it lands.
  std::vector<Future<void>> loads;
  loads.push_back(started("catalogue", loadCatalog(), alive_.token()));
  loads.push_back(started("catalogue", refreshRegions(), alive_.token()));
  loads.push_back(started("catalogue", loadSpecialOffers(), alive_.token()));
  std::exception_ptr failure;
  // Awaits every load even after one fails; the first failure that is not an ApiException is
  // rethrown once all have ended.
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

}  // namespace zelvo
