#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/artwork/artwork_tier.h"
#include "core/models/plan.h"
#include "core/models/renewal.h"
#include "core/util/time.h"

namespace zelvo::models {
struct CloudPhone;
struct Region;
}

namespace zelvo {
class TimeZone;
}

namespace zelvo::checkout {

// The upgrade page's words and rules: its plan rows, the price breakdown, the balance row, the bottom bar, the
// confirmation sheet, the sheet after an upgrade, the page's derived values and its refusals. Money in whole cents.

// "Nothing" for 0, else the price.
std::string upgradeDueText(std::int64_t cents);

// One plan row; `outOfStockIn` is the phone's region name when the plan is out of stock there.
struct UpgradePlanRowText {
  std::string name;
  std::string line;  // the plan's figures, or "Out of stock in … right now"
  std::optional<std::string> due;  // none when out of stock
  bool outOfStock = false;
  std::string spokenLabel;
};
UpgradePlanRowText upgradePlanRowText(const models::UpgradeOption& option,
                                      const std::optional<std::string>& outOfStockIn);

// One line of the price breakdown; a hairline stands before "Due now".
struct UpgradeSumLine {
  enum class Tone { plain, online };
  std::string label;
  std::string amount;
  Tone tone = Tone::plain;
  bool emphasis = false;
  bool operator==(const UpgradeSumLine&) const = default;
};
std::vector<UpgradeSumLine> upgradeSumLines(const std::string& currentPlanName, const models::UpgradeQuote& quote,
                                            const models::UpgradeOption& option);

// The balance row under a boxed breakdown: the balance (none until read) and its note.
struct UpgradeSpendText {
  std::optional<std::string> value;
  std::string note;
  bool warning = false;
  bool operator==(const UpgradeSpendText&) const = default;
};
UpgradeSpendText upgradeSpendText(std::optional<std::int64_t> balanceCents, std::int64_t dueCents, bool canAddMoney);

// "Until Mar 7, then $19.99 every month" (the date and price apart, for their weight) and the due amount.
struct UpgradeFooterText {
  std::string until;  // "Until "
  std::string date;
  std::string then;  // ", then "
  std::string price;
  std::string every;  // " every month"
  std::string due;
};
UpgradeFooterText upgradeFooterText(const models::UpgradeQuote& quote, const models::UpgradeOption& option,
                                    const TimeZone& zone);

// The confirmation sheet.
struct UpgradeCheckoutText {
  std::int64_t dueCents = 0;
  std::string dueText;
  bool checking = false;
  bool isShort = false;
  std::int64_t shortfallCents = 0;
  bool enabled = false;
  std::string buttonLabel;
  std::string heading;  // "Basic to Pro"
  std::string runsLine;
  bool walletRow = false;
};
inline constexpr const char* kUpgradeRebuiltLine =
    "Rebuilt with the new hardware now, back in a few minutes. Nothing on it is lost.";
UpgradeCheckoutText upgradeCheckoutText(const std::string& currentPlanName, const models::UpgradeQuote& quote,
                                        const models::UpgradeOption& option,
                                        std::optional<std::int64_t> balanceCents, bool walletOffered,
                                        const TimeZone& zone);

// The sheet after an upgrade went through.
struct UpgradeSpecJump {
  std::string caption;
  std::string value;
  std::optional<std::string> was;  // none when unchanged
  bool operator==(const UpgradeSpecJump&) const = default;
};
struct UpgradedSheetText {
  std::string title;
  std::string body;
  std::vector<UpgradeSpecJump> jumps;
  std::string credit;
  std::string status;  // "Back online" or "Rebuilding…"
};
UpgradedSheetText upgradedSheetText(const std::string& phoneName, const models::Plan& previous,
                                    const models::UpgradeOption& option, bool settled);
// The artwork's tier: the plan's place in the catalogue, the last place when it is not there.
artwork::ArtworkTier upgradedArtworkTier(const std::string& planId, const std::vector<models::Plan>& catalogue);

// ---- The page --------------------------------------------------------------------------------------------------

struct UpgradePageFacts {
  bool freeTrial = false;
  std::optional<models::UpgradeQuote> quote;
  bool error = false;
  std::optional<std::string> chosenPlanId;
  std::optional<std::int64_t> balanceCents;
  bool busy = false;
};
struct UpgradePageValues {
  std::optional<std::string> trialNote;
  std::optional<models::UpgradeOption> chosen;
  bool hasChoices = false;
  bool upgradable = false;
  std::int64_t dueCents = 0;
  bool checking = false;
  bool isShort = false;
  std::int64_t shortNoteCents = 0;  // what the short note says is missing
  bool enabled = false;
  std::string label;
};
// `region` is the phone's region as the catalogue knows it; none counts every plan in stock.
UpgradePageValues upgradePageValues(const UpgradePageFacts& facts, const models::Region* region);

// "Not during the free trial. The plan stays as it is until the first renewal is paid."
std::string upgradeTrialText();
// The quote says the phone cannot be rebuilt now.
std::string notUpgradableText(const std::string& name, const std::string& statusLabel);
// The toast of a refused upgrade, and whether the refusal changes what is on offer (the quote is read again).
std::string upgradeRefusalText(const std::string& code, const std::string& message, const std::string& name);
bool upgradeRefusalReloads(const std::string& code);

}  // namespace zelvo::checkout
