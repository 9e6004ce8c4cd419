/*
 * Supplies a built-in catalogue to stand in for the service's one, and the rules that decide which
 * offers and latencies remain. Offers pass through two filters: offersToShow turns the service's
 * views into models and drops those the account cannot take, then offersOn picks the ones running
 * for a single plan. The functions keep no state apart from the built-in catalogue, which is made
 * once.
 */
#include "core/state/catalogue.h"

#include <algorithm>

#include "core/models/catalogue_from_views.h"

namespace zelvo {

namespace {

models::Plan builtInPlan(std::string id, std::string name, std::int64_t vcpu, std::int64_t ramGb,
                         std::int64_t storageGb, double monthlyPrice, bool popular,
                         std::vector<std::string> androidVersions, std::int64_t streamFps) {
  return models::Plan{.id = std::move(id),
                      .name = std::move(name),
                      .vcpu = vcpu,
                      .ramGb = ramGb,
                      .storageGb = storageGb,
                      .monthlyPrice = monthlyPrice,
                      .popular = popular,
                      .androidVersions = std::move(androidVersions),
                      .streamFps = streamFps,
                      .terms = {}};
}

// Fields not set here keep the defaults of models::Region.
models::Region builtInRegion(std::string code, std::string name, std::string zone, bool available,
                             std::optional<std::string> probeUrl, std::optional<std::string> unavailableMessage) {
  models::Region region;
  region.code = std::move(code);
  region.name = std::move(name);
  region.zone = std::move(zone);
  region.available = available;
  region.probeUrl = std::move(probeUrl);
  region.unavailableMessage = std::move(unavailableMessage);
  return region;
}

Catalogue makeFallback() {
  const std::vector<std::string> both{"Android 15", "Android 14"};
  const std::string notHere = "Servers aren't available in this region right now.";
  return Catalogue{
      .plans = {builtInPlan("lite", "Lite", 2, 2, 16, 5.99, false, {"Android 14"}, 30),
                builtInPlan("cloud", "Cloud", 3, 4, 32, 9.99, true, both, 30),
                builtInPlan("pro", "Pro", 6, 8, 64, 17.99, false, both, 30),
                builtInPlan("gaming", "Gaming", 8, 12, 128, 31.99, false, both, 60)},
      // "demo" is no network address: measuring the built-in region ends with no answer.
      .regions = {builtInRegion("US", "USA", "US-EAST", true, "demo", std::nullopt),
                  builtInRegion("EU", "Europe", "EU-CENTRAL", false, std::nullopt, notHere),
                  builtInRegion("SG", "Singapore", "AP-SOUTHEAST", false, std::nullopt, notHere)},
  };
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and later calls cost nothing.
const Catalogue& fallbackCatalogue() {
  static const Catalogue catalogue = makeFallback();
  return catalogue;
}

std::vector<models::SpecialOffer> offersToShow(const std::vector<api::ApiOffer>& offers, bool trialRefused,
                                               const std::set<std::string>& refused) {
  std::vector<models::SpecialOffer> shown;
  for (const api::ApiOffer& view : offers) {
    models::SpecialOffer offer = models::specialOfferFrom(view);
    // Drops offers shorter than one hour, free ones once the trial is refused, and those refused
    // by id. With trialRefused set, an offer at 0 cents goes and one at 99 cents stays.
    if (offer.hours < 1 || (trialRefused && offer.priceCents == 0) || refused.count(offer.id)) continue;
    shown.push_back(std::move(offer));
  }
  return shown;
}

std::vector<models::SpecialOffer> offersOn(const std::vector<models::SpecialOffer>& offers, const models::Plan& plan,
                                           Instant now) {
  std::vector<models::SpecialOffer> matching;
  for (const models::SpecialOffer& offer : offers) {
    // An offer without an end keeps running; one that ends exactly at now is already over.
    if (offer.plan == plan.id && (!offer.endsAt || *offer.endsAt > now)) matching.push_back(offer);
  }
  // Shortest first, and stable, so offers of equal length keep the order they came in: 24, 1, 24
  // hours becomes 1 and then the two of 24 as they stood.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const auto& a, const auto& b) { return a.hours < b.hours; });
  return matching;
}

// Drops the figure of a region that has left the list or no longer takes orders. With figures for
// US and EU and only US available, EU's is erased; an empty region list clears them all.
void keepLatencyOfAvailable(std::map<std::string, models::RegionLatency>& latency,
                            const std::vector<models::Region>& regions) {
  std::erase_if(latency, [&regions](const auto& entry) {
    return std::none_of(regions.begin(), regions.end(), [&entry](const models::Region& region) {
      return region.available && region.code == entry.first;
    });
  });
}

}  // namespace zelvo
