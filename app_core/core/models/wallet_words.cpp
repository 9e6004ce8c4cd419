/*
 * Weighs the wallet balance against a plan's price for a term and words the outcome.
 */
#include "core/models/wallet_words.h"

#include "core/util/fmt.h"

namespace zelvo::models {

std::optional<WalletCoverNote> walletCoverNote(std::optional<std::int64_t> balanceCents,
                                               const std::optional<Plan>& plan, std::optional<BillingTerm> term) {
  if (!balanceCents || !plan || !term) return std::nullopt;
  // With a price of 1000 and a balance of 999 this is 1, so the note reads short; an exact match
  // gives 0 and covers.
  const std::int64_t shortCents = term->priceCentsIn(*plan) - *balanceCents;
  const std::string what = plan->name + " · " + std::string(term->label());
  if (shortCents < 1) return WalletCoverNote{true, "Covers " + what};
  return WalletCoverNote{false, Fmt::priceCents(shortCents) + " short for " + what};
}

}  // namespace zelvo::models
