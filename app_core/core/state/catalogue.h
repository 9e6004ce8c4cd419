#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"
#include "core/util/async/completer.h"
#include "core/util/time.h"

namespace zelvo {

// What the service sells: plans and server regions.
struct Catalogue {
  std::vector<models::Plan> plans;
  std::vector<models::Region> regions;
};

// The built-in catalogue shown until the service's arrives.
const Catalogue& fallbackCatalogue();

// The catalogue as the app state holds it, with its loads, the measured latencies and the account's offers.
struct CatalogueBook {
  std::vector<models::Plan> plans = fallbackCatalogue().plans;
  std::vector<models::Region> regions = fallbackCatalogue().regions;
  std::optional<Instant> loadedAt;       // when plans and regions were last loaded from the service
  bool loading = false;
  bool loadFailed = false;
  std::map<std::string, models::RegionLatency> latency;  // by region code
  std::optional<Instant> latencyAt;      // when the last measurement finished
  std::vector<models::SpecialOffer> offers;
  bool trialRefused = false;
  std::set<std::string> refusedOffers;
};

// The service's offers in its order, without those that last under an hour, a free one once the trial was refused,
// and those the service refused in this session.
std::vector<models::SpecialOffer> offersToShow(const std::vector<api::ApiOffer>& offers, bool trialRefused,
                                               const std::set<std::string>& refused);
// The offers on `plan` that have not ended, shortest first.
std::vector<models::SpecialOffer> offersOn(const std::vector<models::SpecialOffer>& offers, const models::Plan& plan,
                                           Instant now);
// Removes the latency of every region that is no longer available.
void keepLatencyOfAvailable(std::map<std::string, models::RegionLatency>& latency,
                            const std::vector<models::Region>& regions);

}  // namespace zelvo
