/*
 * Checks the texts and derived values of a plan upgrade, from picking a plan to the sheet shown
 * afterwards. The builders make plans, options and a quote whose amounts agree with each other,
 * and nearly all tests draw on them. Options feed the plan rows, the breakdown, the confirmation
 * and the final sheet, while upgradePageValues combines the quote, balance, stock and choice into
 * the page's button. Amounts are whole cents, and an unread balance is an empty optional, which is
 * treated differently from 0.
 */
#include "core/checkout/upgrade_page.h"

#include <gtest/gtest.h>

#include "core/models/region.h"
#include "core/util/fmt.h"
#include "core/util/local_time.h"

namespace zelvo::checkout {
namespace {

using models::UpgradeOption;
using models::UpgradeQuote;

models::Plan upgradePlan(std::string id, std::string name, std::int64_t vcpu, std::int64_t ram, std::int64_t storage) {
  return models::Plan{.id = std::move(id), .name = std::move(name), .vcpu = vcpu, .ramGb = ram, .storageGb = storage};
}

const models::Plan kUpgradeBasic = upgradePlan("basic", "Basic", 2, 4, 64);
const models::Plan kUpgradePro = upgradePlan("pro", "Pro", 4, 8, 64);
const models::Plan kUpgradeMax = upgradePlan("max", "Max", 8, 16, 256);

// Keeps the sum consistent: remaining price minus the fixed credit of 400 equals due minus
// leftover. With 400 due the remaining price is 800. With nothing due and 150 left over it is 250,
// so the credit exceeds it by 150. Pass a leftover only with a due of 0, or the amounts no longer
// describe one upgrade.
UpgradeOption upgradeOption(const models::Plan& plan, std::int64_t due, std::int64_t leftover = 0) {
  return UpgradeOption{.plan = plan,
                       .creditCents = 400,
                       .remainingPriceCents = 400 + due - leftover,
                       .dueCents = due,
                       .leftoverCents = leftover,
                       .nextPeriodPriceCents = 1999};
}

// The 12.5 remaining days are a fraction on purpose, as the breakdown must show whole days, here
// 13. An empty options list stands for a phone that has no bigger plan.
UpgradeQuote upgradeQuoteOf(std::vector<UpgradeOption> options, bool upgradable = true) {
  return UpgradeQuote{.term = models::BillingTerm::month,
                      .periodEnd = TimeZone::utc().instant({.year = 2026, .month = 3, .day = 7, .hour = 12}),
                      .remainingDays = 12.5,
                      .upgradable = upgradable,
                      .options = std::move(options)};
}

// The lines add up from top to bottom: $8.00 less $4.00 leaves $4.00. When the credit is larger
// than the price, the due line reads "Nothing" and a further line carries the rest to the balance.
// The credit uses a real minus sign, U+2212, so a plain hyphen would not compare equal.
TEST(UpgradePage, TheBreakdownWithAndWithoutALeftover) {
  using Line = UpgradeSumLine;
  const UpgradeQuote quote = upgradeQuoteOf({});
  EXPECT_EQ(upgradeSumLines("Basic", quote, upgradeOption(kUpgradePro, 400)),
            (std::vector<Line>{{"Pro, 13 days", "$8.00"},
                               {"Basic credit", "\u2212$4.00", Line::Tone::online},
                               {"Due now", "$4.00", Line::Tone::plain, true}}));
  EXPECT_EQ(upgradeSumLines("Basic", quote, upgradeOption(kUpgradePro, 0, 150)),
            (std::vector<Line>{{"Pro, 13 days", "$2.50"},
                               {"Basic credit", "\u2212$4.00", Line::Tone::online},
                               {"Due now", "Nothing", Line::Tone::plain, true},
                               {"To your balance", "+$1.50", Line::Tone::online}}));
}

// The price is 400 throughout. An unread balance shows "Checking" and is not reported as short. A
// balance of 100 lacks 300, and exactly 400 already covers it. Below zero the note speaks of the
// debt instead of the missing amount. canAdd changes just the advice about adding money, not the
// last flag.
TEST(UpgradePage, TheBalanceRowNotes) {
  const struct {
    std::optional<std::int64_t> balance;
    bool canAdd;
    UpgradeSpendText text;
  } cases[] = {
      {std::nullopt, true, {std::nullopt, "Checking", false}},
      {-200, true, {Fmt::priceCents(-200), "Owed from a refund; add money to clear it", true}},
      {-200, false, {Fmt::priceCents(-200), "Owed from a refund", true}},
      {100, true, {"$1.00", "+$3.00 more needed · tap to add money", true}},
      {100, false, {"$1.00", "+$3.00 more needed · adding money is not open right now", true}},
      {400, true, {"$4.00", "Covers this", false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upgradeSpendText(c.balance, 400, c.canAdd), c.text) << c.balance.value_or(0) << " " << c.canAdd;
  }
}

// An unread balance blocks the button only when something is due, and gives no shortfall because
// none can be known yet. A balance of 150 against 400 is short by 250. A negative balance is taken
// as 0, so -100 is short by 400, not 500. With nothing due the wallet is not needed, so its row
// goes away and the button works without a balance.
TEST(UpgradePage, TheConfirmationButtonAsTheBalanceArrivesLateNeverOrShort) {
  const UpgradeQuote quote = upgradeQuoteOf({});
  const TimeZone utc = TimeZone::utc();
  const struct {
    const char* name;
    std::int64_t due;
    std::optional<std::int64_t> balance;
    std::string label;
    bool enabled;
    std::int64_t shortfall;
  } cases[] = {
      {"not read yet", 400, std::nullopt, "Checking balance…", false, 0},
      {"read and covering", 400, 1000, "Pay $4.00", true, 0},
      {"short", 400, 150, "Pay $4.00", false, 250},
      {"owing counts as 0", 400, -100, "Pay $4.00", false, 400},
      {"nothing due, never read", 0, std::nullopt, "Upgrade to Pro", true, 0},
  };
  for (const auto& c : cases) {
    const UpgradeCheckoutText text = upgradeCheckoutText("Basic", quote, upgradeOption(kUpgradePro, c.due), c.balance,
                                                         true, utc);
    EXPECT_EQ(text.buttonLabel, c.label) << c.name;
    EXPECT_EQ(text.enabled, c.enabled) << c.name;
    EXPECT_EQ(text.shortfallCents, c.shortfall) << c.name;
    EXPECT_EQ(text.heading, "Basic to Pro") << c.name;
    EXPECT_EQ(text.walletRow, c.due > 0) << c.name;
  }
  // This line does not depend on the balance: even with 0 it states the period's end and the price
  // of the next period, in the rhythm of the quote's term.
  EXPECT_EQ(upgradeCheckoutText("Basic", quote, upgradeOption(kUpgradePro, 400), 0, true, utc).runsLine,
            "Runs to Mar 7, 2026, then $19.99 every month");
}

// The second argument is the region's name when the plan is out of stock there, and empty
// otherwise. When it is set, the stock notice replaces the specs, and the price is dropped from
// the row and from the spoken label.
TEST(UpgradePage, PlanRowsSayWhatTheyAreAloud) {
  UpgradePlanRowText row = upgradePlanRowText(upgradeOption(kUpgradePro, 400), std::nullopt);
  EXPECT_EQ(row.line, "4 vCPU · 8 GB RAM · 64 GB");
  EXPECT_EQ(row.spokenLabel, "Pro, 4 vCPU · 8 GB RAM · 64 GB, $4.00 now");
  row = upgradePlanRowText(upgradeOption(kUpgradePro, 0), std::nullopt);
  EXPECT_EQ(row.due, "Nothing");
  EXPECT_EQ(row.spokenLabel, "Pro, 4 vCPU · 8 GB RAM · 64 GB, Nothing now");
  row = upgradePlanRowText(upgradeOption(kUpgradePro, 400), "Frankfurt");
  EXPECT_TRUE(row.outOfStock);
  EXPECT_EQ(row.due, std::nullopt);
  EXPECT_EQ(row.line, "Out of stock in Frankfurt right now");
  EXPECT_EQ(row.spokenLabel, "Pro, out of stock in Frankfurt");
}

// The last argument tells whether the phone has settled, and it switches the status and body. The
// credit sentence depends on the amounts instead: with 400 due it explains $8.00 less $4.00, and
// with 0 due it says that nothing was charged.
TEST(UpgradePage, TheUpgradedSheetAsThePhoneSettles) {
  const UpgradedSheetText rebuilding = upgradedSheetText("Work", kUpgradeBasic, upgradeOption(kUpgradePro, 400), false);
  EXPECT_EQ(rebuilding.title, "Work is now a Pro.");
  EXPECT_EQ(rebuilding.status, "Rebuilding…");
  // Each jump holds the new value first and the old one second.
  EXPECT_EQ(rebuilding.jumps, (std::vector<UpgradeSpecJump>{{"vCPU", "4", "2"},
                                                            {"RAM", "8 GB", "4 GB"},
                                                            {"Storage", "64 GB", std::nullopt}}))
      << "an unchanged storage size has no \"was\"";
  EXPECT_EQ(rebuilding.credit,
            "$4.00 of the time you had already paid came off the price, so this cost $4.00 instead of $8.00.");
  const UpgradedSheetText settled = upgradedSheetText("Work", kUpgradeBasic, upgradeOption(kUpgradePro, 0), true);
  EXPECT_EQ(settled.status, "Back online");
  EXPECT_EQ(settled.body, "Rebuilt and back online, with everything on it exactly where you left it.");
  EXPECT_EQ(settled.credit, "$4.00 of the time you had already paid covered all of it. Nothing was charged.");

  const std::vector<models::Plan> catalogue{kUpgradeBasic, kUpgradePro, kUpgradeMax};
  // The tier comes from the plan's position in the catalogue and the number of plans: "pro" is at
  // index 1 of 3. An unknown id falls back to the last index, 2.
  EXPECT_EQ(upgradedArtworkTier("pro", catalogue), artwork::tierForRank(1, 3));
  EXPECT_EQ(upgradedArtworkTier("gone", catalogue), artwork::tierForRank(2, 3)) << "the last plan's tier";
  // An empty catalogue has no last plan, so the rank must stay at 0 and not become -1.
  EXPECT_EQ(upgradedArtworkTier("gone", {}), artwork::tierForRank(0, 0));
}

// The chosen plan is the tapped one if it is still offered and in stock, otherwise the first
// option in stock, or none. The label follows that choice and keeps its price when the button is
// disabled by a trial, a short balance or a running request. Nothing due enables the button before
// the balance is known, yet a quote that is not upgradable still disables it. On an error the
// choices are hidden, but the button stays enabled.
TEST(UpgradePage, DerivedValuesAndTheLabel) {
  models::Region frankfurt{.code = "eu", .name = "Frankfurt", .available = true};
  // The sold-out regions are copies, so frankfurt itself keeps all plans in stock for the other
  // cases.
  models::Region soldOutPro = frankfurt;
  soldOutPro.plansSoldOut = {"pro"};
  models::Region soldOutAll = frankfurt;
  soldOutAll.plansSoldOut = {"pro", "max"};
  const UpgradeQuote quote = upgradeQuoteOf({upgradeOption(kUpgradePro, 400), upgradeOption(kUpgradeMax, 900)});
  const UpgradeQuote free = upgradeQuoteOf({upgradeOption(kUpgradePro, 0)});
  const struct {
    const char* name;
    UpgradePageFacts facts;
    const models::Region* region;
    std::optional<std::string> chosen;
    bool hasChoices, enabled;
    std::string label;
  } cases[] = {
      {"free trial", {.freeTrial = true, .quote = quote, .balanceCents = 5000}, &frankfurt, "pro", false, false,
       "Upgrade for $4.00"},
      {"no quote yet", {}, &frankfurt, std::nullopt, true, false, "Checking prices…"},
      {"nothing due before the balance is known", {.quote = free}, &frankfurt, "pro", true, true, "Upgrade to Pro"},
      {"balance unknown", {.quote = quote}, &frankfurt, "pro", true, false, "Checking balance…"},
      {"short", {.quote = quote, .balanceCents = 100}, &frankfurt, "pro", true, false, "Upgrade for $4.00"},
      {"covered", {.quote = quote, .balanceCents = 5000}, &frankfurt, "pro", true, true, "Upgrade for $4.00"},
      {"busy", {.quote = quote, .balanceCents = 5000, .busy = true}, &frankfurt, "pro", true, false,
       "Upgrade for $4.00"},
      {"the tapped plan", {.quote = quote, .chosenPlanId = "max", .balanceCents = 5000}, &frankfurt, "max", true,
       true, "Upgrade for $9.00"},
      {"the tapped plan went out of stock", {.quote = quote, .chosenPlanId = "pro", .balanceCents = 5000},
       &soldOutPro, "max", true, true, "Upgrade for $9.00"},
      {"every plan out of stock", {.quote = quote, .balanceCents = 5000}, &soldOutAll, std::nullopt, true, false,
       "Upgrade"},
      {"the chosen plan gone after a reload", {.quote = free, .chosenPlanId = "max", .balanceCents = 5000},
       &frankfurt, "pro", true, true, "Upgrade to Pro"},
      {"a quote that cannot upgrade now", {.quote = upgradeQuoteOf({upgradeOption(kUpgradePro, 0)}, false)},
       &frankfurt, "pro", true, false, "Upgrade to Pro"},
      {"the biggest plan", {.quote = upgradeQuoteOf({})}, &frankfurt, std::nullopt, false, false, "Upgrade"},
      {"an error", {.quote = quote, .error = true, .balanceCents = 5000}, &frankfurt, "pro", false, true,
       "Upgrade for $4.00"},
  };
  for (const auto& c : cases) {
    const UpgradePageValues values = upgradePageValues(c.facts, c.region);
    // Compares the id alone, with an empty optional when there is no choice, so that a missing
    // plan fails the check instead of being dereferenced.
    EXPECT_EQ(values.chosen ? std::optional(values.chosen->plan.id) : std::nullopt, c.chosen) << c.name;
    EXPECT_EQ(values.hasChoices, c.hasChoices) << c.name;
    EXPECT_EQ(values.enabled, c.enabled) << c.name;
    EXPECT_EQ(values.label, c.label) << c.name;
  }
  const UpgradePageValues shortOne = upgradePageValues({.quote = quote, .balanceCents = 100}, &frankfurt);
  // 400 due less a balance of 100.
  EXPECT_EQ(shortOne.shortNoteCents, 300);
  EXPECT_EQ(upgradePageValues({.quote = quote, .balanceCents = -100}, &frankfurt).shortNoteCents, 400)
      << "a debt is not counted";
}

// The page reloads after refusals that mean its offer is out of date: the plan, the stock or the
// booking changed. It does not for those the user has to settle first, such as a busy phone or a
// low balance. An unknown code shows the service's own message and does not reload.
TEST(UpgradePage, RefusalsAndWhichReloadTheOffer) {
  const struct {
    const char* code;
    std::string text;
    bool reloads;
  } cases[] = {
      {"not_an_upgrade", "That plan is not on offer for this phone any more", true},
      {"device_busy", "Wait until Work is online or off, then try again", false},
      {"region_unavailable", "That plan is out of stock in this region right now", true},
      {"capacity_unavailable", "That plan is out of stock in this region right now", true},
      {"insufficient_balance", "Your balance does not cover it. Load your wallet first", false},
      {"unused_time_first", "Refund the unused time on Work first, under Unused time, then upgrade", false},
      {"upgrade_conflict",
       "Something changed while this was booked, and nothing was kept. Open the upgrade again and retry", true},
      {"other", "The service said no.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upgradeRefusalText(c.code, "The service said no.", "Work"), c.text) << c.code;
    EXPECT_EQ(upgradeRefusalReloads(c.code), c.reloads) << c.code;
  }
  // The status label arrives with a capital and is lowered to fit inside the sentence.
  EXPECT_EQ(notUpgradableText("Work", "Upgrading…"),
            "Work has to be online or off before it can be rebuilt. It is upgrading… right now; try again in a moment.");
}

}  // namespace
}  // namespace zelvo::checkout
