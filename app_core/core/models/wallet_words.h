#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/models/billing_term.h"
#include "core/models/plan.h"

namespace zelvo::models {

// The amounts the add-money sheet offers, in cents, in the order they are laid out.
inline constexpr std::array<std::int64_t, 6> kTopUpPresetCents{499, 999, 1999, 2499, 4999, 9999};

// Whether the wallet covers a plan for a term, in one line: "Covers Pro · 1 month" or "$0.01 short for Pro · 1 month".
struct WalletCoverNote {
  bool covers = false;
  std::string text;

  bool operator==(const WalletCoverNote&) const = default;
};

// None until the balance is read, and without a plan or a term to compare it with.
std::optional<WalletCoverNote> walletCoverNote(std::optional<std::int64_t> balanceCents,
                                               const std::optional<Plan>& plan, std::optional<BillingTerm> term);

}  // namespace zelvo::models
