/*
 * Turns plans, offers, balances and shortfalls into the texts that checkout screens show and
 * speak. Each function builds its result from its arguments and keeps nothing between calls. The
 * term functions read the plan through BillingTerm and share the tag helpers, so a sale or saving
 * is worded the same way everywhere. Amounts are cents, except the price per term, which is a
 * fractional amount divided by days.
 */
#include "core/checkout/checkout_pieces.h"

#include <glib.h>

#include "core/util/fmt.h"
#include "core/util/gptr.h"

namespace zelvo::checkout {

using models::BillingTerm;
using models::Plan;
using models::TermOffer;

namespace {

// Sale labels come from the service: upper-cased as text, never byte by byte.
std::string upperCase(const std::string& text) {
  // g_utf8_strup needs valid UTF-8, so broken bytes are replaced first. Both calls return newly
  // allocated strings, which the GPtr holders keep until the result is copied. Upper-casing can
  // change the length, as "ß" becomes "SS".
  GPtr<char> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  GPtr<char> upper(g_utf8_strup(valid.get(), -1));
  return upper.get();
}

}  // namespace

std::string saleTagText(const std::optional<TermOffer>& offer, std::int64_t fallbackPercent,
                        const std::string& fallbackLabel) {
  const std::string& label = offer && !offer->saleLabel.empty() ? offer->saleLabel : fallbackLabel;
  if (!label.empty()) return upperCase(label);
  // An offer without a label uses its own discount, even when that is 0; the fallback percentage
  // counts only when there is no offer.
  return std::to_string(offer ? offer->discountPct() : fallbackPercent) + "% OFF";
}

std::string savingsTagText(std::int64_t percent) { return "Save " + std::to_string(percent) + "%"; }

TermPriceText termPriceText(const Plan& plan, BillingTerm term) {
  const std::optional<TermOffer> offer = term.offerIn(plan);
  TermPriceText text{.shown = term.displayIn(plan), .onSale = offer && offer->onSale};
  // A sale whose price equals or exceeds the list price keeps the sale colour but has nothing
  // struck through.
  if (text.onSale && offer->priceCents < offer->listPriceCents) text.struck = Fmt::priceCents(offer->listPriceCents);
  return text;
}

TermTileText termTileText(const Plan& plan, BillingTerm term) {
  const std::int64_t saving = term.savingsIn(plan);
  const std::optional<TermOffer> offer = term.offerIn(plan);
  const bool onSale = offer && offer->onSale;
  const double price = term.priceIn(plan);
  // A price of 9.99 over 30 days gives "$0.33/day".
  TermTileText text{.name = std::string(term.label()),
                    .perDay = Fmt::price(price / static_cast<double>(term.days())) + "/day"};
  // There is room for one tag and a sale beats a saving. The spoken label below has no such limit
  // and names both.
  if (onSale) {
    text.tag = TermTileText::Tag::sale;
    // No fallback label is given, so an unlabelled sale shows its discount; the 0 is never used,
    // because onSale implies an offer.
    text.tagText = saleTagText(offer, 0, "");
  } else if (saving > 0) {
    text.tag = TermTileText::Tag::savings;
    text.tagText = savingsTagText(saving);
  }
  text.spokenLabel = text.name + ", " + Fmt::price(price) + ", " + text.perDay;
  if (saving >= 1) text.spokenLabel += ", save " + std::to_string(saving) + " per cent";
  if (onSale) text.spokenLabel += ", on sale";
  return text;
}

std::optional<std::string> autoRenewExplanation(bool on, bool withRenewalLine, bool freeOffer) {
  // Without a renewal line the free offer makes no difference, so freeOffer is read only further
  // down.
  if (!withRenewalLine) {
    if (on) return "Renews from your balance at the end of each term. You can turn it off any time.";
    return "It stops at the end of the term. You can turn renewal back on any time.";
  }
  if (on) {
    return freeOffer ? "Paid from your balance once the free time ends."
                     : "Paid from your balance. You can turn it off any time.";
  }
  if (freeOffer) return "It stops when the free time ends.";
  return std::nullopt;
}

std::string lifetimeCouponText(const std::string& code) { return code + " applies to every renewal, not just today"; }

ShortBalanceText shortBalanceText(std::int64_t shortfallCents) {
  const std::string amount = Fmt::priceCents(shortfallCents);
  return {.shortText = amount + " short", .addText = "Add " + amount, .spokenLabel = amount + " short, add " + amount};
}

WalletPaymentText walletPaymentText(std::optional<std::int64_t> balanceCents, std::int64_t priceCents,
                                    std::int64_t shortfallCents) {
  WalletPaymentText text{.isShort = shortfallCents > 0};
  const std::string shortfall = Fmt::priceCents(shortfallCents);
  // An unknown balance shows a placeholder even when the order is short, yet the short text and
  // the button below still appear.
  if (!balanceCents) {
    text.balanceLine = "Balance: …";
  } else if (text.isShort) {
    text.balanceLine = "Balance: " + Fmt::priceCents(*balanceCents);
  } else {
    // Subtracted only when nothing is short: 2000 in the wallet and a price of 999 give "Balance
    // after: $10.01". The shortfall is not checked against the balance here, so the caller must
    // pass figures that agree.
    text.balanceLine = "Balance after: " + Fmt::priceCents(*balanceCents - priceCents);
  }
  text.spokenLabel = "Wallet payment, ";
  text.spokenLabel += balanceCents ? "balance " + Fmt::priceCents(*balanceCents) : "balance loading";
  if (text.isShort) {
    text.shortText = shortfall + " short";
    text.addLabel = "Add " + shortfall;
    text.topUpCents = shortfallCents;
    text.spokenLabel += ", " + shortfall + " short";
  } else if (balanceCents) {
    text.spokenLabel += ", " + Fmt::priceCents(*balanceCents - priceCents) + " after";
  }
  return text;
}

std::string orderMetaText(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    // The separator depends on the text so far, not on the position, so empty items at the start,
    // middle or end leave no stray dot.
    if (!text.empty()) text += " · ";
    text += item;
  }
  return text;
}

bool showsBalancePanel(bool walletOffered, const std::optional<std::int64_t>& balanceCents) {
  return walletOffered && balanceCents.has_value();
}

BalanceRowText balanceRowText(const std::optional<std::int64_t>& balanceCents) {
  const std::string balance = Fmt::priceCents(balanceCents.value_or(0));
  return {.balance = balance, .spokenLabel = "Wallet, " + balance};
}

}  // namespace zelvo::checkout
