#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/state/catalogue.h"
#include "core/state/phone_merge.h"
#include "core/state/session_scope.h"
#include "core/state/viewer_activity.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"

namespace zelvo {

// What the catalogue asks of the service.
class CatalogueService {
 public:
  virtual ~CatalogueService() = default;
  [[nodiscard]] virtual Task<std::vector<api::ApiPlan>> plans() = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiRegion>> regions() = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiOffer>> offers() = 0;
  // Hands the ICE servers the last regions answer carried to the media sessions made from now on.
  virtual void seedIceServers() = 0;
};

// Which part of the catalogue changed.
struct CatalogueChanged {
  enum class Topic { catalogue, latency, offers };
  Topic topic;
};

// What the service sells: plans and regions loaded once for every caller, the regions' measured round trips, and
// the signed-in account's special offers. The offers go with the session.
class CatalogueStore {
 public:
  CatalogueStore(SessionScope& scope, CatalogueService& service, const ViewerActivity& viewers);
  CatalogueStore(const CatalogueStore&) = delete;
  CatalogueStore& operator=(const CatalogueStore&) = delete;

  EventStream<CatalogueChanged>& changes() { return changes_; }

  const std::vector<models::Plan>& plans() const { return catalogue_.plans; }
  const std::vector<models::Region>& regions() const { return catalogue_.regions; }
  const std::map<std::string, models::RegionLatency>& regionLatency() const { return catalogue_.latency; }
  const std::vector<models::SpecialOffer>& specialOffers() const { return catalogue_.offers; }
  bool catalogLoaded() const { return catalogue_.loadedAt.has_value(); }
  bool catalogLoading() const { return catalogue_.loading; }
  // When plans and regions were last loaded from the service.
  const std::optional<Instant>& catalogLoadedAt() const { return catalogue_.loadedAt; }
  // Screens wait for the catalogue while it was never loaded and a load runs or failed.
  bool catalogueAwaited() const { return !catalogLoaded() && (catalogue_.loading || catalogue_.loadFailed); }
  bool catalogFailed() const { return !catalogLoaded() && catalogue_.loadFailed; }
  // Plans and regions as the phone records are made from them.
  CatalogueLookup lookup() const { return {catalogue_.plans, catalogue_.regions, catalogLoaded(), catalogueAwaited()}; }

  // Loads plans and regions unless loaded within 600 s; concurrent callers share one load. Never fails.
  [[nodiscard]] Task<void> ensureCatalogue();
  // Plans and regions from the service; the failure reaches the caller.
  [[nodiscard]] Task<void> loadCatalog();
  // The regions alone; never fails.
  [[nodiscard]] Task<void> refreshRegions();
  // Measures the regions' round trips unless measured within 300 s or a phone is viewed (unless `picker`).
  [[nodiscard]] Task<void> ensureRegionLatency(bool picker = false);
  // Concurrent callers share one run unless `force`.
  [[nodiscard]] Task<void> measureRegionLatency(bool force = false);
  [[nodiscard]] Task<void> loadSpecialOffers();
  std::vector<models::SpecialOffer> specialOffersFor(const models::Plan& plan) const;
  void offerRefused(const std::string& id);
  void freeTrialRefused();
  [[nodiscard]] Task<void> retryCatalogue();
  // Pull to refresh of the store; service failures are swallowed.
  [[nodiscard]] Task<void> refreshStore();
  // The wallet's read, which the store's refresh runs beside its own; set by the app state.
  std::function<Task<void>()> walletLoad;

 private:
  void notify(CatalogueChanged::Topic topic);
  [[nodiscard]] Task<void> shareCatalogLoad();
  [[nodiscard]] Task<void> runCatalogLoad();
  [[nodiscard]] Task<void> runLatency();
  [[nodiscard]] Task<void> measureEachRegion();
  [[nodiscard]] Task<void> measureRegion(std::string code, std::string address);
  void applyCatalogue(std::vector<models::Plan> plans, std::vector<models::Region> regions);
  void endOffersSession();

  SessionScope& scope_;
  CatalogueService& service_;
  const ViewerActivity& viewers_;
  EventStream<CatalogueChanged> changes_;
  CatalogueBook catalogue_;
  SingleFlight<void> catalogueLoad_{"catalogue", "load"};  // shared by every ensureCatalogue caller
  SingleFlight<void> latencyRun_{"catalogue", "latency"};
  ScopedConnection sessionEnds_;
};

}  // namespace zelvo
