/*
 * Turns an upgrade quote, one of its options and the wallet balance into the texts, amounts and
 * switches of the upgrade flow. upgradePageValues settles which option stands chosen, and the
 * breakdown, footer and sheet functions each word a single option passed to them. Prices, credits
 * and leftovers are taken from the option as quoted; only shortfalls are calculated here. A
 * missing balance differs from a zero one: with something due, it keeps the button disabled until
 * the balance is known. Nothing is stored between calls.
 */
#include "core/checkout/upgrade_page.h"

#include <algorithm>
#include <cctype>

#include "core/models/cloud_phone.h"
#include "core/models/region.h"
#include "core/util/fmt.h"
#include "core/util/local_time.h"

namespace zelvo::checkout {

std::string upgradeDueText(std::int64_t cents) { return cents == 0 ? "Nothing" : Fmt::priceCents(cents); }

UpgradePlanRowText upgradePlanRowText(const models::UpgradeOption& option,
                                      const std::optional<std::string>& outOfStockIn) {
  UpgradePlanRowText text;
  text.name = option.plan.name;
  // Returns before the due amount is set, so neither the row nor its spoken label names a price
  // for a plan that can't be bought.
  if (outOfStockIn) {
    text.outOfStock = true;
    text.line = "Out of stock in " + *outOfStockIn + " right now";
    text.spokenLabel = text.name + ", out of stock in " + *outOfStockIn;
    return text;
  }
  text.line = option.plan.specLine();
  text.due = upgradeDueText(option.dueCents);
  text.spokenLabel = text.name + ", " + text.line + ", " + *text.due + " now";
  return text;
}

std::vector<UpgradeSumLine> upgradeSumLines(const std::string& currentPlanName, const models::UpgradeQuote& quote,
                                            const models::UpgradeOption& option) {
  using Tone = UpgradeSumLine::Tone;
  // The order is what the reader adds up: the new plan for the remaining days, less the credit,
  // then the amount due, which alone is emphasised.
  std::vector<UpgradeSumLine> lines{
      {option.plan.name + ", " + quote.remainingDaysLabel(), Fmt::priceCents(option.remainingPriceCents)},
      {currentPlanName + " credit", "\u2212" + Fmt::priceCents(option.creditCents), Tone::online},
      {"Due now", upgradeDueText(option.dueCents), Tone::plain, true},
  };
  // Credit beyond the price goes back to the balance. The line follows "Due now" and is left out
  // when nothing is left over.
  if (option.leftoverCents > 0) {
    lines.push_back({"To your balance", "+" + Fmt::priceCents(option.leftoverCents), Tone::online});
  }
  return lines;
}

UpgradeSpendText upgradeSpendText(std::optional<std::int64_t> balanceCents, std::int64_t dueCents, bool canAddMoney) {
  UpgradeSpendText text;
  // An unread balance has no value and no warning, so it isn't mistaken for an empty wallet.
  if (!balanceCents) return {std::nullopt, "Checking", false};
  text.value = Fmt::priceCents(*balanceCents);
  const std::int64_t counted = std::max<std::int64_t>(*balanceCents, 0);
  // Tested before the shortfall, so a debt is named even when nothing is due. For a balance of 300
  // and 1000 due, the next branch reports 700 more needed.
  if (*balanceCents < 0) {
    text.note = canAddMoney ? "Owed from a refund; add money to clear it" : "Owed from a refund";
    text.warning = true;
  } else if (counted < dueCents) {
    text.note = "+" + Fmt::priceCents(dueCents - counted) +
                (canAddMoney ? " more needed · tap to add money" : " more needed · adding money is not open right now");
    text.warning = true;
  } else {
    text.note = "Covers this";
  }
  return text;
}

// The sentence is handed over in pieces so the view can weigh the date and price differently. The
// price is that of the next period, while the amount to pay now stands apart.
UpgradeFooterText upgradeFooterText(const models::UpgradeQuote& quote, const models::UpgradeOption& option,
                                    const TimeZone& zone) {
  return {.until = "Until ",
          .date = quote.periodEnd ? Fmt::date(*quote.periodEnd, zone) : std::string(),
          .then = ", then ",
          .price = Fmt::priceCents(option.nextPeriodPriceCents),
          .every = " every " + std::string(quote.term.cadence()),
          .due = upgradeDueText(option.dueCents)};
}

UpgradeCheckoutText upgradeCheckoutText(const std::string& currentPlanName, const models::UpgradeQuote& quote,
                                        const models::UpgradeOption& option,
                                        std::optional<std::int64_t> balanceCents, bool walletOffered,
                                        const TimeZone& zone) {
  UpgradeCheckoutText text;
  text.dueCents = option.dueCents;
  text.dueText = upgradeDueText(option.dueCents);
  // Nothing due needs no balance, so a free upgrade is enabled at once, even before the wallet has
  // been read.
  text.checking = option.dueCents > 0 && !balanceCents;
  // A negative balance counts as zero: with -300 and 500 due, the shortfall is 500. With 800 and
  // 1250 due, it is 450.
  const std::int64_t counted = std::max<std::int64_t>(balanceCents.value_or(0), 0);
  text.isShort = !text.checking && option.dueCents >= 1 && option.dueCents - counted > 0;
  text.shortfallCents = text.isShort ? option.dueCents - counted : 0;
  text.enabled = !text.checking && !text.isShort;
  if (text.checking) {
    text.buttonLabel = "Checking balance…";
  } else if (option.dueCents > 0) {
    text.buttonLabel = "Pay " + text.dueText;
  } else {
    text.buttonLabel = "Upgrade to " + option.plan.name;
  }
  text.heading = currentPlanName + " to " + option.plan.name;
  text.runsLine = "Runs to " + (quote.periodEnd ? Fmt::dateLong(*quote.periodEnd, zone) : std::string()) + ", then " +
                  Fmt::priceCents(option.nextPeriodPriceCents) + " every " + std::string(quote.term.cadence());
  text.walletRow = option.dueCents > 0 && walletOffered;
  return text;
}

// Takes the plan as it was before the upgrade, since the jumps compare it with the option's plan.
// The settled flag changes only the body and the status; the title and credit read the same while
// the phone is rebuilt.
UpgradedSheetText upgradedSheetText(const std::string& phoneName, const models::Plan& previous,
                                    const models::UpgradeOption& option, bool settled) {
  UpgradedSheetText text;
  text.title = phoneName + " is now a " + option.plan.name + ".";
  text.body = settled ? "Rebuilt and back online, with everything on it exactly where you left it."
                      : "It is being rebuilt with the new hardware now. Back online in a few minutes; nothing on it "
                        "is lost.";
  // The texts are compared with their units, and an unchanged figure leaves the old value empty,
  // so 64 GB to 64 GB shows no jump.
  auto jump = [](std::string caption, std::string now, std::string before) {
    UpgradeSpecJump made{std::move(caption), now, std::nullopt};
    if (before != now) made.was = std::move(before);
    return made;
  };
  text.jumps = {jump("vCPU", std::to_string(option.plan.vcpu), std::to_string(previous.vcpu)),
                jump("RAM", std::to_string(option.plan.ramGb) + " GB", std::to_string(previous.ramGb) + " GB"),
                jump("Storage", std::to_string(option.plan.storageGb) + " GB",
                     std::to_string(previous.storageGb) + " GB")};
  // With something paid, the full price is set beside the reduced one; otherwise the credit
  // covered everything and the sentence says no charge was made.
  if (option.dueCents > 0) {
    text.credit = Fmt::priceCents(option.creditCents) +
                  " of the time you had already paid came off the price, so this cost " +
                  Fmt::priceCents(option.dueCents) + " instead of " + Fmt::priceCents(option.remainingPriceCents) + ".";
  } else {
    text.credit = Fmt::priceCents(option.creditCents) +
                  " of the time you had already paid covered all of it. Nothing was charged.";
  }
  text.status = settled ? "Back online" : "Rebuilding…";
  return text;
}

artwork::ArtworkTier upgradedArtworkTier(const std::string& planId, const std::vector<models::Plan>& catalogue) {
  const int count = static_cast<int>(catalogue.size());
  // Starts at the last place, which stays when the plan isn't found. An empty catalogue makes it
  // -1, raised to 0 before the tier is asked for.
  int rank = count - 1;
  for (int i = 0; i < count; ++i) {
    if (catalogue[static_cast<std::size_t>(i)].id == planId) {
      rank = i;
      break;
    }
  }
  return artwork::tierForRank(std::max(rank, 0), count);
}

// Works in dependent steps: the chosen option gives the due amount, that with the balance gives
// the checking and short flags, and these decide the button. Moving a step up would make it read
// defaults.
UpgradePageValues upgradePageValues(const UpgradePageFacts& facts, const models::Region* region) {
  UpgradePageValues values;
  if (facts.freeTrial) values.trialNote = "Not during the free trial";
  if (facts.quote) {
    std::optional<models::UpgradeOption> first;
    for (const models::UpgradeOption& option : facts.quote->options) {
      // Skipped before anything else, so an out-of-stock plan can't be chosen even when its id was
      // picked earlier.
      if (region && region->outOfStockFor(option.plan)) continue;
      if (!first) first = option;
      if (facts.chosenPlanId && option.plan.id == *facts.chosenPlanId) {
        values.chosen = option;
        break;
      }
    }
    // No pick, or a pick that is gone or out of stock, falls back to the first option in stock. If
    // none is in stock, nothing is chosen and the button stays disabled.
    if (!values.chosen) values.chosen = first;
  }
  // Still true while the quote is loading, so the choices area stays until an error, a trial or an
  // empty quote rules it out.
  values.hasChoices = !values.trialNote && !facts.error && (!facts.quote || !facts.quote->options.empty());
  values.upgradable = facts.quote && facts.quote->upgradable && !values.trialNote;
  values.dueCents = values.chosen ? values.chosen->dueCents : 0;
  values.checking = values.dueCents > 0 && !facts.balanceCents;
  values.isShort = values.dueCents >= 1 && !values.checking && facts.balanceCents.value_or(0) < values.dueCents;
  if (values.isShort) {
    const std::int64_t balance = facts.balanceCents.value_or(0);
    // A debt isn't added to the note: a balance of -200 with 900 due says 900, while 400 says 500.
    values.shortNoteCents = values.dueCents - (balance >= 1 ? balance : 0);
  }
  values.enabled = values.chosen && values.upgradable && !values.checking && !values.isShort && !facts.busy;
  // The order matters: a missing quote is reported before a missing choice, and an unread balance
  // before the price. The label doesn't look at the busy flag or the trial, which only disable the
  // button.
  if (!facts.quote) {
    values.label = "Checking prices…";
  } else if (!values.chosen) {
    values.label = "Upgrade";
  } else if (values.checking) {
    values.label = "Checking balance…";
  } else if (values.dueCents > 0) {
    values.label = "Upgrade for " + Fmt::priceCents(values.dueCents);
  } else {
    values.label = "Upgrade to " + values.chosen->plan.name;
  }
  return values;
}

std::string upgradeTrialText() {
  return "Not during the free trial. The plan stays as it is until the first renewal is paid.";
}

std::string notUpgradableText(const std::string& name, const std::string& statusLabel) {
  std::string lower = statusLabel;
  // Only ASCII letters are lowered. Bytes from 0x80 up belong to multi-byte UTF-8 characters and
  // pass unchanged, and the unsigned parameter keeps the value in the range tolower accepts.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
  return name + " has to be online or off before it can be rebuilt. It is " + lower +
         " right now; try again in a moment.";
}

std::string upgradeRefusalText(const std::string& code, const std::string& message, const std::string& name) {
  if (code == "not_an_upgrade") return "That plan is not on offer for this phone any more";
  if (code == "device_busy") return "Wait until " + name + " is online or off, then try again";
  if (code == "region_unavailable" || code == "capacity_unavailable") {
    return "That plan is out of stock in this region right now";
  }
  if (code == "insufficient_balance") return "Your balance does not cover it. Load your wallet first";
  if (code == "unused_time_first") {
    return "Refund the unused time on " + name + " first, under Unused time, then upgrade";
  }
  if (code == "upgrade_conflict") {
    return "Something changed while this was booked, and nothing was kept. Open the upgrade again and retry";
  }
  // A code without its own sentence shows the message that came with the refusal.
  return message;
}

// True for refusals that mean the offer itself has changed. A busy phone, a low balance or unused
// time to refund leaves the quote standing, and an unknown code also gives false.
bool upgradeRefusalReloads(const std::string& code) {
  return code == "not_an_upgrade" || code == "region_unavailable" || code == "capacity_unavailable" ||
         code == "upgrade_conflict";
}

}  // namespace zelvo::checkout
