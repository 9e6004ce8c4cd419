#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/models/billing_facts.h"

namespace zelvo::models::test {

// The money rules' view of an app state, as plain fields.
struct FakeBillingFacts final : BillingFacts {
  std::vector<CloudPhone> list;
  std::set<std::string> unsettled;  // ids of records not settled yet
  std::set<std::string> hidden;
  bool offered = true;
  std::optional<std::int64_t> balance;
  std::vector<BillingTerm> supported{BillingTerm::day, BillingTerm::week, BillingTerm::month};

  const std::vector<CloudPhone>& phones() const override { return list; }
  bool phoneSettled(const CloudPhone& phone) const override { return !unsettled.contains(phone.id); }
  const std::set<std::string>& hiddenRenewals() const override { return hidden; }
  bool walletOffered() const override { return offered; }
  std::optional<std::int64_t> balanceCents() const override { return balance; }
  std::vector<BillingTerm> supportedTerms() const override { return supported; }
};

}  // namespace zelvo::models::test
