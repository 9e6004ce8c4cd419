/*
 * Does the price arithmetic of plans and finds a plan's offer by its term.
 */
#include "core/models/plan.h"

#include <cmath>

#include "core/util/invoice_label.h"

namespace zelvo::models {

std::int64_t percentOff(std::int64_t listCents, std::int64_t priceCents) {
  // The first test also keeps the division below from dividing by zero.
  if (listCents <= 0 || priceCents >= listCents) return 0;
  // Multiplies before dividing: 999 down to 749 gives 25000 / 999 = 25, while 250 / 999 first
  // would give 0.
  return (listCents - priceCents) * 100 / listCents;
}

std::int64_t TermOffer::discountPct() const { return onSale ? percentOff(listPriceCents, priceCents) : 0; }

Plan Plan::named(const std::string& id) {
  return Plan{.id = id,
              .name = id.empty() ? "Plan" : withCapitalFirst(id),
              .androidVersions = {"Android 15", "Android 14"}};
}

std::optional<TermOffer> Plan::offer(std::optional<std::string_view> termId) const {
  if (!termId) return std::nullopt;
  for (const TermOffer& term : terms) {
    if (term.id == *termId) return term;
  }
  return std::nullopt;
}

std::string Plan::specLine() const {
  return std::to_string(vcpu) + " vCPU · " + std::to_string(ramGb) + " GB RAM · " + std::to_string(storageGb) + " GB";
}

// Rounds because 19.99 * 100 falls just below 1999 in a double, and a plain cast would give 1998.
std::int64_t Plan::monthlyCents() const { return std::llround(monthlyPrice * 100); }

}  // namespace zelvo::models
