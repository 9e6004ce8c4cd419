#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"

namespace zelvo::checkout {

// The words and choices of the pieces every checkout is built from, so prices, savings and renewal choices read
// alike on each paying screen. Money in whole cents.

// The sale pill: the offer's sale label (else `fallbackLabel`) in upper case, or without a label the offer's
// discount (else `fallbackPercent`) followed by "% OFF".
std::string saleTagText(const std::optional<models::TermOffer>& offer, std::int64_t fallbackPercent,
                        const std::string& fallbackLabel);
// "Save 10%".
std::string savingsTagText(std::int64_t percent);

// The price of a plan for a term: the service's wording (else the price), in the sale colour while on sale, with the
// list price struck through only when the sale price is below it.
struct TermPriceText {
  std::string shown;
  bool onSale = false;
  std::optional<std::string> struck;

  bool operator==(const TermPriceText&) const = default;
};
TermPriceText termPriceText(const models::Plan& plan, models::BillingTerm term);

// One row of the duration list: the term's name, its one tag, the price per day and what it says aloud.
struct TermTileText {
  enum class Tag { none, sale, savings };
  std::string name;
  Tag tag = Tag::none;
  std::string tagText;
  std::string perDay;  // "$0.33/day"
  std::string spokenLabel;

  bool operator==(const TermTileText&) const = default;
};
TermTileText termTileText(const models::Plan& plan, models::BillingTerm term);

// The sentence under the auto-renew switch, none where nothing needs saying. The checkout sheet always gives the
// order's renewal line (and says when the order is a free offer); the renew page gives none.
std::optional<std::string> autoRenewExplanation(bool on, bool withRenewalLine, bool freeOffer);

// "SPRING applies to every renewal, not just today".
std::string lifetimeCouponText(const std::string& code);

// The short-balance row: "$2.50 short", "Add $2.50", and one spoken label for the whole row.
struct ShortBalanceText {
  std::string shortText;
  std::string addText;
  std::string spokenLabel;

  bool operator==(const ShortBalanceText&) const = default;
};
ShortBalanceText shortBalanceText(std::int64_t shortfallCents);

// The row that says an order is paid from the wallet. Short means a shortfall above 0.
struct WalletPaymentText {
  bool isShort = false;
  std::string balanceLine;              // "Balance: …", "Balance: $5.00", "Balance after: $10.01"
  std::optional<std::string> shortText;  // "$4.99 short"
  std::optional<std::string> addLabel;   // the button under a short row: "Add $4.99"
  std::optional<std::int64_t> topUpCents;  // what a tap asks the add-money sheet for; none: no amount
  std::string spokenLabel;

  bool operator==(const WalletPaymentText&) const = default;
};
WalletPaymentText walletPaymentText(std::optional<std::int64_t> balanceCents, std::int64_t priceCents,
                                    std::int64_t shortfallCents);

// The non-empty items joined by " · ".
std::string orderMetaText(const std::vector<std::string>& items);

// The balance panel takes no space until the wallet is offered and its balance read.
bool showsBalancePanel(bool walletOffered, const std::optional<std::int64_t>& balanceCents);
// The balance as the panel's row shows it (an unknown one as 0) and its spoken label: "Wallet, $5.00".
struct BalanceRowText {
  std::string balance;
  std::string spokenLabel;

  bool operator==(const BalanceRowText&) const = default;
};
BalanceRowText balanceRowText(const std::optional<std::int64_t>& balanceCents);

}  // namespace zelvo::checkout
