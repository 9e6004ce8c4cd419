#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::models {

// The service's price of one plan for one term.
struct TermOffer {
  std::string id;  // the term's service id
  std::int64_t days = 0;
  std::int64_t priceCents = 0;
  std::string display;  // the service's wording of the price; empty when none
  std::int64_t savingsPct = 0;
  std::int64_t listPriceCents = 0;  // equals priceCents when the service gives none
  bool onSale = false;
  std::string saleLabel;

  // Whole percent off the list price while on sale, rounded toward zero.
  std::int64_t discountPct() const;

  bool operator==(const TermOffer&) const = default;
};

// One sellable phone size.
struct Plan {
  std::string id;
  std::string name;
  std::int64_t vcpu = 0;
  std::int64_t ramGb = 0;
  std::int64_t storageGb = 0;
  double monthlyPrice = 0;  // 30 days, in currency units
  bool popular = false;
  std::vector<std::string> androidVersions;  // labels beginning "Android "
  std::optional<std::int64_t> streamFps;
  std::vector<TermOffer> terms;  // in the service's order

  // A plan known only by its id (not in the catalogue): named after the id ("lite" → "Lite", "" → "Plan"),
  // nothing to sell, Android 15 and 14.
  static Plan named(const std::string& id);

  // The first offer whose term id equals `termId`; none for no id or no match.
  std::optional<TermOffer> offer(std::optional<std::string_view> termId) const;
  // "4 vCPU · 8 GB RAM · 64 GB"
  std::string specLine() const;
  // The monthly price in whole cents.
  std::int64_t monthlyCents() const;

  bool operator==(const Plan&) const = default;
};

// Percent off a list price in integers, rounded toward zero; 0 without a saving or with a list price of 0 or less.
std::int64_t percentOff(std::int64_t listCents, std::int64_t priceCents);

}  // namespace zelvo::models
