#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/cloud_phone.h"

namespace zelvo::models {

// What the money rules read of the app state: the phone list and which of its records are settled, the hidden
// renewal reminders, the wallet, and the terms the service sells when a plan names none.
class BillingFacts {
 public:
  virtual ~BillingFacts() = default;

  // In the list's order.
  virtual const std::vector<CloudPhone>& phones() const = 0;
  virtual bool phoneSettled(const CloudPhone& phone) const = 0;
  // Ids of the phones whose renewal reminder the user hid.
  virtual const std::set<std::string>& hiddenRenewals() const = 0;
  // False once the service said the account has no wallet.
  virtual bool walletOffered() const = 0;
  // None until the wallet was read.
  virtual std::optional<std::int64_t> balanceCents() const = 0;
  virtual std::vector<BillingTerm> supportedTerms() const = 0;
};

}  // namespace zelvo::models
