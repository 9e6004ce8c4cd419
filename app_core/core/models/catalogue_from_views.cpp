/*
 * Copies the service's catalogue views field by field into the app's own records. The plan, region
 * and offer conversions don't call one another and keep no state. Beyond plain copying, the plan
 * conversion turns the monthly price into currency units, labels and reverses the Android versions
 * and filters the terms, while the offer conversion fills in defaults for missing or negative
 * values.
 */
#include "core/models/catalogue_from_views.h"

#include <algorithm>

#include "core/util/ascii_text.h"

namespace zelvo::models {

std::string androidLabel(const std::string& version) {
  // Only the comparison is lowercased; a version that already has the prefix keeps its own
  // spelling, so "ANDROID 14" stays as it is and "14" becomes "Android 14".
  if (asciiLower(version).starts_with("android")) return version;
  return "Android " + version;
}

Plan planFrom(const api::ApiPlan& plan) {
  // Only the monthly price is converted to currency units (999 becomes 9.99); the term prices
  // below stay in whole cents.
  Plan record{
      .id = plan.id(),
      .name = plan.name(),
      .vcpu = plan.vcpu(),
      .ramGb = plan.ramGb(),
      .storageGb = plan.storageGb(),
      .monthlyPrice = static_cast<double>(plan.priceCents()) / 100.0,
      .popular = plan.popular(),
      .streamFps = plan.streamFps(),
  };
  for (const std::string& version : plan.androidVersions()) record.androidVersions.push_back(androidLabel(version));
  // Versions sent as "13", "14" end up as "Android 14", "Android 13".
  std::reverse(record.androidVersions.begin(), record.androidVersions.end());
  for (const api::ApiTermPrice& term : plan.terms()) {
    std::string termId = term.termId();
    if (termId.empty() || term.days() < 1) continue;
    record.terms.push_back(TermOffer{
        .id = std::move(termId),
        .days = term.days(),
        .priceCents = term.priceCents(),
        .display = term.display(),
        .savingsPct = term.savingsPct(),
        .listPriceCents = term.listPriceCents(),
        .onSale = term.onSale(),
        .saleLabel = term.saleLabel(),
    });
  }
  return record;
}

Region regionFrom(const api::ApiRegion& region) {
  return Region{
      .soldOutMessage = region.soldOutMessage(),
      .code = region.code(),
      .name = region.name(),
      .zone = region.zone(),
      .available = region.available(),
      .soldOut = region.soldOut(),
      .plansSoldOut = region.plansSoldOut(),
      .probeUrl = region.probeUrl(),
      .unavailableMessage = region.unavailableMessage(),
  };
}

SpecialOffer specialOfferFrom(const api::ApiOffer& offer) {
  // Stays empty when the offer names no term. An id that is present but unknown becomes a month
  // through `fromApiId`, so it still counts as a renewal term.
  std::optional<BillingTerm> renewTerm;
  if (std::optional<std::string> id = offer.renewTerm()) renewTerm = BillingTerm::fromApiId(*id);
  return SpecialOffer{
      .appOnly = offer.isAppOnly(),
      .bonusHours = std::max<std::int64_t>(offer.bonusHours(), 0),
      .bonusOnRenewals = offer.bonusOnRenewals(),
      .regions = offer.regions(),
      .id = offer.id(),
      .plan = offer.plan(),
      .kind = offer.kind().value_or(""),
      .tag = offer.tag(),
      .listPriceCents = offer.listPriceCents(),
      .autoRenew = offer.autoRenew(),
      .note = offer.note(),
      .endsAt = offer.endsAt(),
      .perAccountLimit = offer.perAccountLimit(),
      .hours = offer.hours(),
      .priceCents = offer.priceCents(),
      .renewTerm = renewTerm,
      .renewPriceCents = offer.renewPriceCents(),
  };
}

}  // namespace zelvo::models
