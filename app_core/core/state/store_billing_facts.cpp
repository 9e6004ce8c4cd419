/*
 * Forwards billing questions to the phones and wallet stores through references, keeping no copy;
 * the supported terms come from a static call instead. Both stores, and the AppState they may be
 * taken from, must outlive this object and the references it hands back.
 */
#include "core/state/store_billing_facts.h"

#include "core/state/app_state.h"
#include "core/state/phones_store.h"
#include "core/state/renewals_store.h"
#include "core/state/wallet_store.h"

namespace zelvo {

StoreBillingFacts::StoreBillingFacts(AppState& state) : StoreBillingFacts(state.phones(), state.wallet()) {}

const std::vector<models::CloudPhone>& StoreBillingFacts::phones() const { return phones_.devices(); }
bool StoreBillingFacts::phoneSettled(const models::CloudPhone& phone) const { return phones_.phoneSettled(phone); }
const std::set<std::string>& StoreBillingFacts::hiddenRenewals() const { return phones_.hiddenRenewals(); }
bool StoreBillingFacts::walletOffered() const { return wallet_.walletOffered(); }
std::optional<std::int64_t> StoreBillingFacts::balanceCents() const { return wallet_.balanceCents(); }
std::vector<models::BillingTerm> StoreBillingFacts::supportedTerms() const { return RenewalsStore::supportedTerms(); }

}  // namespace zelvo
