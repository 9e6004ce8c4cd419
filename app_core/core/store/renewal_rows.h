#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/app_palette.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::store {

// What a row of the renewals panel asks of the user, most pressing first.
enum class RenewalNeed { stopped, act, topUp, none };

// Expired: stopped; renewing by itself: none when the wallet covers it, else topUp when money can be added, else
// act; not renewing by itself: act.
RenewalNeed renewalNeed(const models::CloudPhone& phone, std::int64_t shortCents, bool canTopUp);
// The error colour for stopped, the warning colour for act and topUp, the accent for none.
theme::Color renewalTone(RenewalNeed need, const theme::AppPalette& palette);
// The first need of `needs` in the order stopped, act, topUp, none; none for an empty list.
RenewalNeed mostPressing(const std::vector<RenewalNeed>& needs);

// The facts a row shows besides the phone.
struct RenewalRowFacts {
  RenewalNeed need = RenewalNeed::none;
  std::int64_t shortCents = 0;
  std::optional<std::int64_t> balanceCents;  // only for the user's own phone with the wallet available
};

// The line under the phone's name.
std::string renewalDates(const models::CloudPhone& phone, const RenewalRowFacts& facts, Instant now,
                         const TimeZone& zone);

// The status line under the dates, when there is one.
struct RenewalStatus {
  enum class Mark { exclamation, check } mark;
  bool warning = true;  // else the online colour
  std::string text;

  bool operator==(const RenewalStatus&) const = default;
};
std::optional<RenewalStatus> renewalStatus(const models::CloudPhone& phone, const RenewalRowFacts& facts);

// The row's action pill: "Renew" or "Load wallet".
enum class RenewalPill { renew, loadWallet };
std::optional<RenewalPill> renewalPill(const models::CloudPhone& phone, RenewalNeed need, Instant now);

// The countdown ring's reading: how full the ring is, and the big and small texts in its middle.
struct CountdownReading {
  double fraction = 0;
  std::string big;
  std::string small;

  bool operator==(const CountdownReading&) const = default;
};
CountdownReading countdownReading(const models::CloudPhone& phone, Instant now);

// Whether the phone counts down in hours or minutes: running, with no whole day left.
bool countsMinutes(const models::CloudPhone& phone, Instant now);

// The panel shows three rows at most; the others are counted: "And 1 more phone", "And 4 more phones".
inline constexpr std::size_t kRenewalRows = 3;
std::optional<std::string> moreRenewalsText(std::size_t visible);

// From 1000 wide, two rows or more stand side by side in three equal columns; else the rows are stacked.
bool renewalColumns(double width, std::size_t rows);

}  // namespace zelvo::store
