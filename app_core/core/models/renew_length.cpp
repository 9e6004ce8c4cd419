#include "core/models/renew_length.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/models/billing_facts.h"
#include "core/models/checkout_prices.h"
#include "core/models/cloud_phone.h"
#include "core/util/fmt.h"

namespace zelvo::models {

std::vector<RenewLength> RenewLength::of(const BillingFacts& facts, const CloudPhone& phone) {
  std::vector<RenewLength> lengths;
  if (phone.renewOptions && !phone.renewOptions->empty()) {
    for (const RenewOption& option : *phone.renewOptions) {
      lengths.push_back({option.term, option.days, option.priceCents, option.listPriceCents});
    }
    return lengths;
  }
  if (phone.sharedFrom) return lengths;
  if (phone.status == DeviceStatus::expired) {
    lengths.push_back({phone.term, phone.term.days(), std::llround(phone.termPrice() * 100), std::nullopt});
    return lengths;
  }
  for (BillingTerm term : termsOf(facts, phone.plan)) {
    std::optional<std::int64_t> listPrice;
    if (std::optional<TermOffer> offer = term.offerIn(phone.plan);
        offer && offer->onSale && offer->priceCents < offer->listPriceCents) {
      listPrice = offer->listPriceCents;
    }
    lengths.push_back({term, term.days(), term.priceCentsIn(phone.plan), listPrice});
  }
  return lengths;
}

std::string RenewLength::price() const { return Fmt::priceCents(priceCents); }

std::string RenewLength::perDay() const {
  const double cents = static_cast<double>(priceCents) / static_cast<double>(std::max<std::int64_t>(days, 1));
  return Fmt::priceCents(std::llround(cents)) + "/day";
}

Instant runsTo(const CloudPhone& phone, const RenewLength& length, Instant now) {
  const Instant from = phone.status == DeviceStatus::expired ? now : phone.renews;
  return from + std::chrono::hours(24 * length.days);
}

}  // namespace zelvo::models
