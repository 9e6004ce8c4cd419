/*
 * Pins the small texts of the checkout: term tiles with their tag, price and spoken label, the
 * renewal explanation, and the wallet and balance lines. piecesPlan supplies a plan with four
 * terms whose quarter, and if needed year, a test replaces; the functions then find the offer by
 * BillingTerm. Results are compared as whole structs in many checks, so a field left out of an
 * expected value must still have its default.
 */
#include "core/checkout/checkout_pieces.h"

#include <gtest/gtest.h>

namespace zelvo::checkout {
namespace {

using models::BillingTerm;
using models::Plan;
using models::TermOffer;

// Basic: a month saving 10 %, a week at the plain rate, a quarter on sale, a year on sale at its list price.
Plan piecesPlan(TermOffer quarter, TermOffer year = {.id = "year", .days = 365, .priceCents = 8999,
                                                      .savingsPct = 25, .listPriceCents = 8999, .onSale = true}) {
  // The checks read the "quarter" offer through BillingTerm::threeMonths, so the ids must stay as
  // they are for the terms to be found.
  return {.id = "basic",
          .name = "Basic",
          .monthlyPrice = 9.99,
          .terms = {{.id = "week", .days = 7, .priceCents = 299, .listPriceCents = 299},
                    {.id = "month", .days = 30, .priceCents = 999, .savingsPct = 10, .listPriceCents = 999},
                    std::move(quarter), std::move(year)}};
}

TermOffer quarterOnSale(std::string label, std::int64_t savingsPct = 0) {
  // 2999 less 2099 is 900 cents, or 30 % of the list price, which is where "30% OFF" in the checks
  // comes from.
  return {.id = "quarter", .days = 90, .priceCents = 2099, .savingsPct = savingsPct, .listPriceCents = 2999,
          .onSale = true, .saleLabel = std::move(label)};
}

TEST(CheckoutTags, TheTileCarriesOneTagChosenBySaleThenSaving) {
  // Only fills the quarter's place in the last two cases, which look at the month and the week.
  const TermOffer plainQuarter{.id = "quarter", .days = 90, .priceCents = 2699, .listPriceCents = 2699};
  const struct {
    const char* name;
    TermOffer quarter;
    BillingTerm term;
    // One tag at most: a sale comes first, with its label or else its discount, then a saving,
    // then nothing. A quarter on sale that also saves 12 % therefore shows only the sale.
    TermTileText::Tag tag;
    const char* text;
  } cases[] = {
      {"on sale, no label: the discount", quarterOnSale(""), BillingTerm::threeMonths, TermTileText::Tag::sale,
       "30% OFF"},
      {"a lower-case label in capitals", quarterOnSale("spring deal"), BillingTerm::threeMonths,
       TermTileText::Tag::sale, "SPRING DEAL"},
      {"a label beyond ASCII in capitals", quarterOnSale("été"), BillingTerm::threeMonths, TermTileText::Tag::sale,
       "ÉTÉ"},
      {"on sale with a saving: the sale wins", quarterOnSale("", 12), BillingTerm::threeMonths,
       TermTileText::Tag::sale, "30% OFF"},
      {"a saving alone", plainQuarter, BillingTerm::month, TermTileText::Tag::savings, "Save 10%"},
      {"no saving: no tag", plainQuarter, BillingTerm::week, TermTileText::Tag::none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TermTileText tile = termTileText(piecesPlan(c.quarter), c.term);
    EXPECT_EQ(tile.tag, c.tag);
    EXPECT_EQ(tile.tagText, c.text);
  }
}

TEST(CheckoutTags, TheSaleTagFallsBackWithoutAnOffer) {
  // With no offer, the percentage and label passed beside it are used, and the label wins over the
  // percentage.
  EXPECT_EQ(saleTagText(std::nullopt, 15, ""), "15% OFF");
  EXPECT_EQ(saleTagText(std::nullopt, 15, "launch"), "LAUNCH");
  // A label of either origin comes before a percentage, so "launch" beats the offer's own 30 %.
  EXPECT_EQ(saleTagText(quarterOnSale(""), 15, "launch"), "LAUNCH") << "the offer's empty label takes the fallback";
  EXPECT_EQ(saleTagText(quarterOnSale(""), 15, ""), "30% OFF") << "the offer's discount before the fallback's";
  // \xff can't occur in valid UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, and the text
  // around it is still put in capitals.
  EXPECT_EQ(saleTagText(quarterOnSale(std::string("bad \xff byte")), 0, ""), "BAD \xEF\xBF\xBD BYTE");
  EXPECT_EQ(savingsTagText(25), "Save 25%");
}

TEST(TermPriceText, StrikesTheListPriceOnlyWhenTheSalePriceIsBelowIt) {
  const Plan plan = piecesPlan(quarterOnSale("spring"));
  EXPECT_EQ(termPriceText(plan, BillingTerm::threeMonths),
            (TermPriceText{.shown = "$20.99", .onSale = true, .struck = "$29.99"}));
  // onSale stays true at 8999 against 8999, but struck is empty, since striking out an equal price
  // would show no reduction.
  EXPECT_EQ(termPriceText(plan, BillingTerm::year), (TermPriceText{.shown = "$89.99", .onSale = true}))
      << "on sale at its list price";
  EXPECT_EQ(termPriceText(plan, BillingTerm::month), (TermPriceText{.shown = "$9.99"}));
  TermOffer worded = quarterOnSale("");
  // The list price of 2999 is still above 2099, so it is the sale flag, not the two prices, that
  // decides whether one is struck.
  worded.onSale = false;
  worded.display = "$20.99 now";
  EXPECT_EQ(termPriceText(piecesPlan(worded), BillingTerm::threeMonths), (TermPriceText{.shown = "$20.99 now"}))
      << "not on sale: the service's wording, nothing struck";
}

TEST(TermTileText, PerDayAndSpokenLabel) {
  const Plan plan = piecesPlan(quarterOnSale("spring", 12));
  const TermTileText month = termTileText(plan, BillingTerm::month);
  EXPECT_EQ(month.name, "1 month");
  // 999 cents over 30 days is 33.3, shown as $0.33. The week's 299 over 7 is 42.7, shown as $0.43,
  // so the figure is rounded to the nearest cent and not cut.
  EXPECT_EQ(month.perDay, "$0.33/day");
  EXPECT_EQ(month.spokenLabel, "1 month, $9.99, $0.33/day, save 10 per cent");
  EXPECT_EQ(termTileText(plan, BillingTerm::week).spokenLabel, "1 week, $2.99, $0.43/day");
  // The saving and the sale are both spoken, although the tile shows one tag for them.
  EXPECT_EQ(termTileText(plan, BillingTerm::threeMonths).spokenLabel,
            "3 months, $20.99, $0.23/day, save 12 per cent, on sale");
}

TEST(AutoRenewExplanation, ByRenewalLineSwitchAndFreeOffer) {
  const struct {
    bool on, withLine, free;
    // Empty when there is nothing to explain: renewal off, with the renewal line shown and no free
    // time.
    std::optional<std::string> text;
  } cases[] = {
      {true, true, false, "Paid from your balance. You can turn it off any time."},
      {true, true, true, "Paid from your balance once the free time ends."},
      {false, true, true, "It stops when the free time ends."},
      {false, true, false, std::nullopt},
      {true, false, false, "Renews from your balance at the end of each term. You can turn it off any time."},
      {false, false, false, "It stops at the end of the term. You can turn renewal back on any time."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.on << ", line " << c.withLine << ", free " << c.free);
    EXPECT_EQ(autoRenewExplanation(c.on, c.withLine, c.free), c.text);
  }
}

TEST(CheckoutNotes, ShortBalanceAndLifetimeCoupon) {
  EXPECT_EQ(shortBalanceText(250),
            (ShortBalanceText{.shortText = "$2.50 short", .addText = "Add $2.50", .spokenLabel = "$2.50 short, add $2.50"}));
  EXPECT_EQ(lifetimeCouponText("FOREVER"), "FOREVER applies to every renewal, not just today");
}

TEST(WalletPaymentText, UnknownShortAndCovered) {
  // An unread balance is neither short nor covered: isShort keeps its default and no amount to add
  // is offered.
  EXPECT_EQ(walletPaymentText(std::nullopt, 999, 0),
            (WalletPaymentText{.balanceLine = "Balance: …", .spokenLabel = "Wallet payment, balance loading"}));
  // 999 less a balance of 500 leaves 499, which is passed in as the third argument and comes back
  // in topUpCents.
  EXPECT_EQ(walletPaymentText(500, 999, 499),
            (WalletPaymentText{.isShort = true,
                               .balanceLine = "Balance: $5.00",
                               .shortText = "$4.99 short",
                               .addLabel = "Add $4.99",
                               .topUpCents = 499,
                               .spokenLabel = "Wallet payment, balance $5.00, $4.99 short"}));
  // 2000 less 999 is 1001, so the visible line shows what remains, while the spoken label gives
  // both figures.
  EXPECT_EQ(walletPaymentText(2000, 999, 0),
            (WalletPaymentText{.balanceLine = "Balance after: $10.01",
                               .spokenLabel = "Wallet payment, balance $20.00, $10.01 after"}));
}

TEST(OrderMetaText, SkipsEmptyItems) {
  // Empty items are left out before joining, so no separator stands doubled or at an end.
  EXPECT_EQ(orderMetaText({"Frankfurt", "", "Android 15"}), "Frankfurt · Android 15");
  EXPECT_EQ(orderMetaText({"", "Android 15", ""}), "Android 15");
  EXPECT_EQ(orderMetaText({"", ""}), "");
}

TEST(BalancePanelRule, ShownOnlyWithAnOfferedWalletWhoseBalanceWasRead) {
  EXPECT_FALSE(showsBalancePanel(false, 500));
  EXPECT_FALSE(showsBalancePanel(true, std::nullopt));
  // A balance of zero was read and is shown; only a missing one hides the panel.
  EXPECT_TRUE(showsBalancePanel(true, 0));
  // The row's text can't tell an unread balance from zero. That distinction is made by
  // showsBalancePanel.
  EXPECT_EQ(balanceRowText(std::nullopt), (BalanceRowText{.balance = "$0.00", .spokenLabel = "Wallet, $0.00"}));
  EXPECT_EQ(balanceRowText(1234), (BalanceRowText{.balance = "$12.34", .spokenLabel = "Wallet, $12.34"}));
}

}  // namespace
}  // namespace zelvo::checkout
