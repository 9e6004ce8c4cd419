#pragma once

#include "core/models/billing_facts.h"

namespace zelvo {

class AppState;
class PhonesStore;
class WalletStore;

// The money rules' view of the phones and wallet stores, read afresh at every call.
class StoreBillingFacts final : public models::BillingFacts {
 public:
  StoreBillingFacts(const PhonesStore& phones, const WalletStore& wallet) : phones_(phones), wallet_(wallet) {}
  explicit StoreBillingFacts(AppState& state);

  const std::vector<models::CloudPhone>& phones() const override;
  bool phoneSettled(const models::CloudPhone& phone) const override;
  const std::set<std::string>& hiddenRenewals() const override;
  bool walletOffered() const override;
  std::optional<std::int64_t> balanceCents() const override;
  std::vector<models::BillingTerm> supportedTerms() const override;

 private:
  const PhonesStore& phones_;
  const WalletStore& wallet_;
};

}  // namespace zelvo
