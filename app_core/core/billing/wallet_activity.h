#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/models/wallet_entry.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::billing {

// One line of the wallet's activity: a movement of the wallet, or an invoice that matches none.
struct ActivityLine {
  std::string id;  // the movement's, or the invoice's for a line of its own
  Instant at;
  std::int64_t amountCents = 0;  // money in positive, out negative
  std::string title;
  std::string detail;
  std::optional<api::ApiInvoice> invoice;  // what documents it
  std::optional<bool> topUp;               // a wallet load (true), about phones (false), or neither
};

// The activity's lines from the wallet's movements (in the wallet's order) and the account's invoices: each
// movement with the invoice that documents it, by the ids it names or else by amount and time within 10 whole
// minutes; paid or refunded invoices that document no movement get lines of their own (at `now` when they carry no
// time). Newest first.
std::vector<ActivityLine> activityLines(const std::vector<models::WalletEntry>& entries,
                                        const std::vector<api::ApiInvoice>& invoices, Instant now);

// What the activity shows: everything (none), lines about phones (false) or wallet loads (true).
using ActivityFilter = std::optional<bool>;
bool activityLineShown(const ActivityLine& line, ActivityFilter filter);

// "+$10.00" in, "−$9.99" out (U+2212), "$0.00" for nothing.
std::string activityAmountText(std::int64_t cents);
// The row's second line: the short date, the detail and "Refunded" when the invoice was refunded.
std::string activityLineSubtitle(const ActivityLine& line, const TimeZone& zone = TimeZone::local());

inline constexpr const char* kActivityEmpty = "Money you add and what it pays for show up here.";
inline constexpr const char* kActivityNoneInPeriod = "Nothing in this period.";

// ---- A phone's invoices

// The invoices of the phone `deviceId` among `invoices`, top-ups left out, in the service's order.
std::vector<api::ApiInvoice> phoneInvoices(const std::vector<api::ApiInvoice>& invoices, const std::string& deviceId);
// "Refunded · Mar 7, 2025 · A-17", leaving out what the invoice lacks.
std::string invoiceRowSubtitle(const api::ApiInvoice& invoice, const TimeZone& zone = TimeZone::local());
// "$9.99": the amount with two decimals.
std::string invoiceRowValue(const api::ApiInvoice& invoice);
// "3 invoices · $29.97".
std::string invoicesSummary(const std::vector<api::ApiInvoice>& shown);

inline constexpr const char* kNoInvoices = "No invoices yet.";
inline constexpr const char* kNoInvoicesInPeriod = "No invoices in this period.";

// ---- The period both lists are filtered by

enum class InvoicePeriod { quarter, month, custom };
const char* periodLabel(InvoicePeriod period);  // "Last 3 months", "This month", "Custom"

// A range of whole local days, both ends included (only the dates of `first` and `last` count).
struct DayRange {
  CivilTime first;
  CivilTime last;
  bool operator==(const DayRange&) const = default;
};

// The days `period` covers on `today`: from the first of the month two months back (quarter) or of this month, up
// to today; the custom range, or none for everything.
std::optional<DayRange> periodRange(InvoicePeriod period, const std::optional<DayRange>& custom, const CivilTime& today);
// Whether `at`, in local time, lies on a day of `range` (any instant does without a range).
bool inPeriod(Instant at, const std::optional<DayRange>& range, const TimeZone& zone = TimeZone::local());
// The custom chip: "Custom", or "Jan 5 – Feb 3, 2026" once a range was picked.
std::string customChipLabel(const std::optional<DayRange>& custom, const TimeZone& zone = TimeZone::local());

// The same day of the month three months before `day`; its month's last day when that month is shorter (31 May
// gives the end of February).
CivilTime threeMonthsBefore(const CivilTime& day);
// A picked range kept to three months: a start earlier than three months before the end moves up to it.
struct KeptRange {
  DayRange range;
  bool cut = false;
};
KeptRange keptToThreeMonths(DayRange picked);
inline constexpr const char* kRangeCut = "Showing the last three months of that range";

// The days the range picker allows: from 1 January five years back to today.
DayRange pickableDays(const CivilTime& today);
// Where the picker starts: the custom range, else the first of last month to today.
DayRange pickerStart(const std::optional<DayRange>& custom, const CivilTime& today);

}  // namespace zelvo::billing
