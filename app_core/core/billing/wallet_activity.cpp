/*
 * Merges wallet movements and invoices into one list, newest first, and provides the filters,
 * periods and texts for showing that list and the invoices. activityLines links the two sources in
 * two passes, by id and then by amount and time, and gives paid or refunded invoices that remain a
 * line of their own. An invoice id is claimed by at most one movement, though refunds and
 * adjustments may show the same invoice. The period functions work on calendar days and leave the
 * time of day out. No state is kept between calls.
 */
#include "core/billing/wallet_activity.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>

#include "core/billing/invoice_paper_rows.h"
#include "core/models/date_bounds.h"
#include "core/models/invoice_facts.h"
#include "core/util/fmt.h"
#include "core/util/invoice_label.h"

namespace zelvo::billing {
namespace {

// Tells whether an entry is itself the payment an invoice records, and so may claim one. A
// purchase of -999 does; a refund, an adjustment or a top-up of zero does not.
bool documentsMovement(const models::WalletEntry& entry) {
  if (entry.kind == "topup") return entry.amountCents >= 1;
  return entry.amountCents < 0 && entry.kind != "topup_refund" && entry.kind != "refund" &&
         entry.kind != "adjustment";
}

// The same money at nearly the same time: the invoice's kind agrees with the direction, its amount with the
// movement's, and it was made within 10 whole minutes of it (or carries no time).
bool closeMatch(const models::WalletEntry& entry, const api::ApiInvoice& invoice) {
  if ((invoice.kind() == "topup") != (entry.amountCents > 0)) return false;
  const std::int64_t size = entry.amountCents < 0 ? -entry.amountCents : entry.amountCents;
  if (invoice.amountCents() != size) return false;
  const std::optional<Instant> at = invoice.at();
  if (!at) return true;
  // The earlier instant is taken from the later, so the gap is never negative. The cast drops the
  // seconds: 10 minutes 59 seconds counts as 10 and matches, 11 minutes does not.
  const auto apart = std::chrono::duration_cast<std::chrono::minutes>(*at > entry.at ? *at - entry.at : entry.at - *at);
  return apart.count() <= 10;
}

// The kind decides where it is known, then the direction of the money, then the linked invoice. No
// value means the entry is neither a top-up nor a purchase as far as can be told.
std::optional<bool> topUpOf(const models::WalletEntry& entry, const std::optional<api::ApiInvoice>& linked) {
  const std::string& kind = entry.kind;
  if (kind == "topup" || kind == "topup_refund") return true;
  if (kind == "purchase" || kind == "renewal" || kind == "upgrade" || kind == "refund") return false;
  if (kind == "adjustment") return std::nullopt;
  // Under an unknown kind, money going out cannot be a load; money coming in could be a load or a
  // credit, so the invoice is asked.
  if (entry.amountCents < 0) return false;
  if (linked) return linked->kind() == "topup";
  return std::nullopt;
}

// "Pro · 1 month", or "Phone" when the invoice names neither.
std::string planTermOf(const api::ApiInvoice& invoice) {
  const InvoiceFacts facts = models::invoiceFactsOf(invoice);
  std::string line = withCapitalFirst(facts.plan);
  // The separator is added only after a plan, so a term alone does not start with a dot.
  if (!facts.termLabel.empty()) line += (line.empty() ? "" : " · ") + facts.termLabel;
  return line.empty() ? "Phone" : line;
}

Instant middayOf(const CivilTime& day, const TimeZone& zone) {
  // Noon keeps the instant well inside its day, away from clock changes around midnight, so
  // formatting it in the same zone gives that day back.
  return zone.instant(CivilTime{.year = day.year, .month = day.month, .day = day.day, .hour = 12});
}

CivilTime dayAt(int year, int month, int day) { return CivilTime{.year = year, .month = month, .day = day}; }

// `day`'s month moved by `months` (negative: back), the day kept within that month.
CivilTime monthsMoved(const CivilTime& day, int months) {
  // Months are counted as one running number so that moves cross years by themselves. January 2026
  // is 24312; two months back is 24310, which divides into year 2025 and remainder 10, that is
  // November.
  int index = day.year * 12 + (day.month - 1) + months;
  const int year = index / 12;
  const int month = index % 12 + 1;
  // May 31 moved back three months becomes the last day of February.
  return dayAt(year, month, std::min(day.day, daysInMonth(year, month)));
}

}  // namespace

std::vector<ActivityLine> activityLines(const std::vector<models::WalletEntry>& entries,
                                        const std::vector<api::ApiInvoice>& invoices, Instant now) {
  std::map<std::string, const api::ApiInvoice*> byId;
  // The map points into the caller's vector, which must stay unchanged during this call. When an
  // id occurs twice, the later invoice replaces the earlier.
  for (const api::ApiInvoice& invoice : invoices) byId[invoice.id()] = &invoice;
  std::set<std::string> claimed;
  std::vector<const api::ApiInvoice*> linked(entries.size(), nullptr);

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const models::WalletEntry& entry = entries[i];
    const bool documented = documentsMovement(entry);
    // The invoice the entry names is tried before an invoice that shares the entry's own id.
    for (const std::string* candidate : {&entry.invoiceId, &entry.id}) {
      if (candidate->empty()) continue;
      const auto found = byId.find(*candidate);
      if (found == byId.end()) continue;
      if (!documented) {
        // A refund or adjustment shows the invoice it is about without taking it from its purchase.
        linked[i] = found->second;
        break;
      }
      // insert reports false when an earlier entry already holds this invoice. The loop then tries
      // the next candidate, and an entry left without one can still match in the second pass.
      if (claimed.insert(*candidate).second) {
        linked[i] = found->second;
        break;
      }
    }
  }
  // Runs only after all ids have been claimed. In one joined loop, an entry of -999 without an id
  // could take the invoice that a later entry of -999 names outright.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (linked[i] || !documentsMovement(entries[i])) continue;
    // The first free invoice that fits is taken in list order, not the one nearest in time.
    for (const api::ApiInvoice& invoice : invoices) {
      if (claimed.contains(invoice.id()) || !closeMatch(entries[i], invoice)) continue;
      claimed.insert(invoice.id());
      linked[i] = &invoice;
      break;
    }
  }

  std::vector<ActivityLine> lines;
  // Also holds invoices shown by refunds and adjustments, which are not in claimed, so they do not
  // get a second line below.
  std::set<std::string> linkedIds;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const models::WalletEntry& entry = entries[i];
    std::optional<api::ApiInvoice> invoice;
    if (linked[i]) {
      // The line receives its own copy, so the result does not depend on the caller's invoices
      // afterwards.
      invoice = *linked[i];
      linkedIds.insert(linked[i]->id());
    }
    lines.push_back(ActivityLine{.id = entry.id,
                                 .at = entry.at,
                                 .amountCents = entry.amountCents,
                                 .title = entry.title,
                                 .detail = entry.detail,
                                 .invoice = invoice,
                                 .topUp = topUpOf(entry, invoice)});
  }
  for (const api::ApiInvoice& invoice : invoices) {
    const std::string id = invoice.id();
    if (claimed.contains(id) || linkedIds.contains(id)) continue;
    const std::string status = invoice.status();
    // An invoice with another status, such as "failed", can appear through an entry linked to it
    // but gets no line for itself.
    if (status != "paid" && status != "refunded") continue;
    // A later invoice with the same id stands for it.
    if (byId.at(id) != &invoice) continue;
    linkedIds.insert(id);
    const bool topUp = invoice.kind() == "topup";
    const std::int64_t cents = invoice.amountCents();
    // Builds the movement the wallet did not list: a purchase invoice of 999 becomes -999, a load
    // stays positive. Without a time it is dated now, which places it among the newest lines.
    lines.push_back(ActivityLine{
        .id = id,
        .at = invoice.at().value_or(now),
        .amountCents = topUp ? cents : (cents == INT64_MIN ? INT64_MAX : -cents),
        .title = topUp ? "Wallet loaded" : planTermOf(invoice),
        .detail = topUp ? topUpSource(invoice.provider(), invoice.namesCard()) : invoice.deviceName(),
        .invoice = invoice,
        .topUp = topUp});
  }
  // Lines of the same instant keep their order, with wallet entries before the lines made from
  // invoices.
  std::stable_sort(lines.begin(), lines.end(), [](const ActivityLine& a, const ActivityLine& b) { return a.at > b.at; });
  return lines;
}

bool activityLineShown(const ActivityLine& line, ActivityFilter filter) {
  // An empty filter lets every line through. A line without a topUp value equals no chosen filter,
  // so it shows only in the unfiltered list.
  return !filter || line.topUp == filter;
}

std::string activityAmountText(std::int64_t cents) {
  if (cents > 0) return "+" + Fmt::priceCents(cents);
  // Zero comes out without a sign, and a negative amount gets the same minus sign as on the paper.
  return paperMoney(cents);
}

std::string activityLineSubtitle(const ActivityLine& line, const TimeZone& zone) {
  std::string text = Fmt::date(line.at, zone);
  if (!line.detail.empty()) text += " · " + line.detail;
  if (line.invoice && line.invoice->status() == "refunded") text += " · Refunded";
  return text;
}

std::vector<api::ApiInvoice> phoneInvoices(const std::vector<api::ApiInvoice>& invoices, const std::string& deviceId) {
  std::vector<api::ApiInvoice> kept;
  for (const api::ApiInvoice& invoice : invoices) {
    // Top-ups are left out even when they carry this device's id, since they load the wallet
    // rather than pay for a phone.
    if (invoice.kind() != "topup" && invoice.deviceId() == deviceId) kept.push_back(invoice);
  }
  return kept;
}

std::string invoiceRowSubtitle(const api::ApiInvoice& invoice, const TimeZone& zone) {
  std::vector<std::string> parts;
  if (invoice.status() == "refunded") parts.emplace_back("Refunded");
  if (const auto at = invoice.at()) parts.push_back(Fmt::dateLong(*at, zone));
  if (std::string number = invoice.number(); !number.empty()) parts.push_back(std::move(number));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " · ") + part;
  return text;
}

std::string invoiceRowValue(const api::ApiInvoice& invoice) { return paperMoney(invoice.amountCents()); }

std::string invoicesSummary(const std::vector<api::ApiInvoice>& shown) {
  std::int64_t total = 0;
  for (const api::ApiInvoice& invoice : shown) {
    // A sum that is too large stops at the highest value. Refunded invoices count with their full
    // amount, because only amountCents is read.
    if (__builtin_add_overflow(total, invoice.amountCents(), &total)) total = INT64_MAX;
  }
  return std::to_string(shown.size()) + (shown.size() == 1 ? " invoice" : " invoices") + " · " +
         Fmt::priceCents(total);
}

const char* periodLabel(InvoicePeriod period) {
  switch (period) {
    case InvoicePeriod::quarter: return "Last 3 months";
    case InvoicePeriod::month: return "This month";
    case InvoicePeriod::custom: return "Custom";
  }
  return "";
}

std::optional<DayRange> periodRange(InvoicePeriod period, const std::optional<DayRange>& custom,
                                    const CivilTime& today) {
  const CivilTime day = dayAt(today.year, today.month, today.day);
  switch (period) {
    // The current month counts as one of the three, so only two are taken off its first day: on
    // Mar 15 the range runs from Jan 1 to Mar 15.
    case InvoicePeriod::quarter: return DayRange{monthsMoved(dayAt(day.year, day.month, 1), -2), day};
    case InvoicePeriod::month: return DayRange{dayAt(day.year, day.month, 1), day};
    // Until days have been picked this is empty, and inPeriod then accepts every instant.
    case InvoicePeriod::custom: return custom;
  }
  return std::nullopt;
}

bool inPeriod(Instant at, const std::optional<DayRange>& range, const TimeZone& zone) {
  if (!range) return true;
  // The instant is turned into a day of the given zone first, so both end days count in full, from
  // midnight to midnight.
  const CivilTime day = zone.civil(at);
  return compareDays(range->first, day) <= 0 && compareDays(day, range->last) <= 0;
}

std::string customChipLabel(const std::optional<DayRange>& custom, const TimeZone& zone) {
  if (!custom) return periodLabel(InvoicePeriod::custom);
  return Fmt::date(middayOf(custom->first, zone), zone) + " \u2013 " + Fmt::dateLong(middayOf(custom->last, zone), zone);
}

CivilTime threeMonthsBefore(const CivilTime& day) { return monthsMoved(day, -3); }

// Keeps the last day and moves the first forward when the range is too long; the flag tells the
// caller that this happened. Jan 1 to May 31, 2026 becomes Feb 28 to May 31 with true, while a
// range starting on Feb 28 itself is left alone.
KeptRange keptToThreeMonths(DayRange picked) {
  const CivilTime earliest = threeMonthsBefore(picked.last);
  if (compareDays(picked.first, earliest) >= 0) return {picked, false};
  picked.first = earliest;
  return {picked, true};
}

DayRange pickableDays(const CivilTime& today) {
  // From the first of January five years back up to today, so no future day can be picked.
  return DayRange{dayAt(today.year - 5, 1, 1), dayAt(today.year, today.month, today.day)};
}

DayRange pickerStart(const std::optional<DayRange>& custom, const CivilTime& today) {
  if (custom) return *custom;
  // Without an earlier choice the picker opens on the whole previous month and this month up to
  // today.
  return DayRange{monthsMoved(dayAt(today.year, today.month, 1), -1), dayAt(today.year, today.month, today.day)};
}

}  // namespace zelvo::billing
