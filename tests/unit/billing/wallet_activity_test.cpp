/*
 * Pins how wallet entries and invoices merge into one newest-first list of activity lines, then
 * how those lines are filtered and worded, which invoices belong to a phone, and how a chosen
 * period becomes a range of local days. Small helpers build the inputs from ISO times and cents,
 * and linksOf reduces the merged lines to short strings so a table can compare order and links at
 * once. The present moment, today's date and the time zone are passed in as fixed values, so no
 * result depends on the machine's clock.
 */
#include "core/billing/wallet_activity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::billing {
namespace {

using nlohmann::json;

// Goes through ApiInvoice so that test times are parsed exactly as invoice times are. The result
// is dereferenced unchecked, so the text must be a time the parser accepts.
Instant at(const std::string& iso) { return *api::ApiInvoice(json{{"at", iso}}).at(); }

// The sign of cents gives the direction: 1000 is money in, -999 money out. Invoices carry the
// amount without a sign.
models::WalletEntry entry(std::string id, std::int64_t cents, std::string kind, const std::string& when,
                          std::string invoiceId = "") {
  return models::WalletEntry{.id = std::move(id),
                             .amountCents = cents,
                             .at = at(when),
                             .kind = std::move(kind),
                             .invoiceId = std::move(invoiceId),
                             .title = "T",
                             .detail = ""};
}

api::ApiInvoice invoice(const std::string& id, const std::string& kind, std::int64_t cents,
                        const std::optional<std::string>& when, const std::string& status = "paid") {
  json fields = {{"id", id}, {"kind", kind}, {"amount_cents", cents}, {"status", status}};
  // Without a time the key is left out altogether, which is how the cases get an invoice whose
  // at() is empty.
  if (when) fields["at"] = *when;
  return api::ApiInvoice(fields);
}

// Each line as "id>invoice" (or "id>-"), newest first.
std::vector<std::string> linksOf(const std::vector<ActivityLine>& lines) {
  std::vector<std::string> links;
  // A line made from an invoice alone carries the invoice's id as its own, so it reads
  // "inv_p>inv_p".
  for (const ActivityLine& line : lines) links.push_back(line.id + ">" + (line.invoice ? line.invoice->id() : "-"));
  return links;
}

// Later than the entry and invoice times in the activity cases, so a line placed at the present
// moment sorts first.
const Instant kNow = at("2026-03-20T12:00:00Z");

TEST(ActivityLines, LinksMovementsToTheirInvoices) {
  struct Case {
    const char* what;
    std::vector<models::WalletEntry> entries;
    std::vector<api::ApiInvoice> invoices;
    std::vector<std::string> links;
  };
  // A link by name ignores amount and time: a 500 refund shares the 999 invoice, and an adjustment
  // of 10 March takes an invoice of 1 March. Without a name, kind, amount and time must fit. The
  // gap is cut to whole minutes, so 10:00:00 back to 09:49:01, 10 min 59 s, counts as 10 and fits,
  // while 12 does not. Invoices left over get a line of their own if paid or refunded, but not if
  // open.
  const std::vector<Case> cases = {
      {"a top-up names its receipt",
       {entry("w1", 1000, "topup", "2026-03-10T10:00:00Z", "inv_t")},
       {invoice("inv_t", "topup", 1000, "2026-03-10T10:00:00Z")},
       {"w1>inv_t"}},
      {"an entry's own id names the invoice",
       {entry("inv_p", -999, "purchase", "2026-03-10T10:00:00Z")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:00:00Z")},
       {"inv_p>inv_p"}},
      {"a purchase within 9 minutes",
       {entry("w1", -999, "purchase", "2026-03-10T10:00:00Z")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:09:00Z")},
       {"w1>inv_p"}},
      {"10 minutes and 59 seconds are 10 whole minutes",
       {entry("w1", -999, "purchase", "2026-03-10T10:00:00Z")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T09:49:01Z")},
       {"w1>inv_p"}},
      {"12 minutes apart: the paid invoice stands alone",
       {entry("w1", -999, "purchase", "2026-03-10T10:00:00Z")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:12:00Z")},
       {"inv_p>inv_p", "w1>-"}},
      {"an invoice without a time fits any",
       {entry("w1", -999, "renewal", "2026-03-10T10:00:00Z")},
       {invoice("inv_p", "renewal", 999, std::nullopt)},
       {"w1>inv_p"}},
      {"another amount or direction does not fit",
       {entry("w1", -998, "purchase", "2026-03-10T10:00:00Z"), entry("w2", 999, "topup", "2026-03-09T10:00:00Z")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:00:00Z", "open")},
       {"w1>-", "w2>-"}},
      {"two purchases, one invoice: the first entry takes it",
       {entry("w1", -999, "purchase", "2026-03-10T10:00:00Z"), entry("w2", -999, "purchase", "2026-03-10T10:01:00Z")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:00:00Z")},
       {"w2>-", "w1>inv_p"}},
      {"two entries naming one invoice: the second looks at its own id",
       {entry("w1", -999, "purchase", "2026-03-10T10:00:00Z", "inv_p"),
        entry("inv_q", -999, "purchase", "2026-03-10T09:00:00Z", "inv_p")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:00:00Z"),
        invoice("inv_q", "purchase", 999, "2026-03-10T09:00:00Z")},
       {"w1>inv_p", "inv_q>inv_q"}},
      {"a refund shares its purchase's invoice",
       {entry("w2", 500, "refund", "2026-03-11T10:00:00Z", "inv_p"),
        entry("w1", -999, "purchase", "2026-03-10T10:00:00Z", "inv_p")},
       {invoice("inv_p", "purchase", 999, "2026-03-10T10:00:00Z", "refunded")},
       {"w2>inv_p", "w1>inv_p"}},
      {"an open invoice that fits nothing has no line; a refunded one has",
       {},
       {invoice("inv_o", "purchase", 999, "2026-03-10T10:00:00Z", "open"),
        invoice("inv_r", "topup", 500, "2026-03-09T10:00:00Z", "refunded")},
       {"inv_r>inv_r"}},
      {"an adjustment names no invoice it claims",
       {entry("w1", -200, "adjustment", "2026-03-10T10:00:00Z", "inv_p")},
       {invoice("inv_p", "purchase", 200, "2026-03-01T10:00:00Z")},
       {"w1>inv_p"}},
  };
  // The vectors are compared in order, so each case checks the sorting as well as the links.
  for (const Case& c : cases) EXPECT_EQ(linksOf(activityLines(c.entries, c.invoices, kNow)), c.links) << c.what;
}

TEST(ActivityLines, InvoiceLinesAndKinds) {
  const std::vector<models::WalletEntry> entries = {
      entry("w1", 1000, "topup", "2026-03-10T10:00:00Z"),
      entry("w2", -200, "adjustment", "2026-03-09T10:00:00Z"),
      entry("w3", 300, "bonus", "2026-03-08T10:00:00Z"),
      entry("w4", -300, "fee", "2026-03-07T10:00:00Z"),
  };
  // No amount here equals an entry's amount, so nothing links and the four entries and three
  // invoices give seven lines.
  const std::vector<api::ApiInvoice> invoices = {
      api::ApiInvoice(json{{"id", "inv_a"},
                           {"kind", "purchase"},
                           {"amount_cents", 1999},
                           {"status", "paid"},
                           {"plan", "pro"},
                           {"term", "quarter"},
                           {"device_name", "Work"}}),
      api::ApiInvoice(json{{"id", "inv_b"}, {"kind", "topup"}, {"amount_cents", 700}, {"status", "paid"},
                           {"provider", "play"}, {"at", "2026-03-01T10:00:00Z"}}),
      api::ApiInvoice(json{{"id", "inv_c"}, {"kind", "renewal"}, {"amount_cents", 100}, {"status", "paid"},
                           {"at", "2026-02-01T10:00:00Z"}}),
  };
  const std::vector<ActivityLine> lines = activityLines(entries, invoices, kNow);
  // Fatal on purpose, since the checks below index up to lines[6].
  ASSERT_EQ(lines.size(), 7u);
  // The invoice without a time stands at the present moment, so first.
  EXPECT_EQ(lines[0].id, "inv_a");
  EXPECT_EQ(lines[0].at, kNow);
  // The invoice says 1999; the line turns it negative because a purchase takes money out. The
  // top-up invoice below stays at +700.
  EXPECT_EQ(lines[0].amountCents, -1999);
  EXPECT_EQ(lines[0].title, "Pro · 3 months");
  EXPECT_EQ(lines[0].detail, "Work");
  // topUp has three states: true for a top-up, false for money spent, and empty for lines that are
  // neither, such as the adjustment and the bonus.
  EXPECT_EQ(lines[0].topUp, false);
  EXPECT_EQ(lines[1].topUp, true) << "a top-up";
  EXPECT_EQ(lines[2].topUp, std::nullopt) << "an adjustment";
  EXPECT_EQ(lines[3].topUp, std::nullopt) << "another kind of money in, without an invoice";
  EXPECT_EQ(lines[4].topUp, false) << "another kind of money out";
  EXPECT_EQ(lines[5].title, "Wallet loaded");
  EXPECT_EQ(lines[5].detail, "Google Play");
  EXPECT_EQ(lines[5].amountCents, 700);
  EXPECT_EQ(lines[6].title, "Phone");

  struct Filter {
    ActivityFilter filter;
    std::vector<std::string> ids;
  };
  // An empty filter shows every line. With true or false, w2 and w3 drop out both times because
  // their topUp is empty and matches neither.
  for (const Filter& f : std::vector<Filter>{{std::nullopt, {"inv_a", "w1", "w2", "w3", "w4", "inv_b", "inv_c"}},
                                             {false, {"inv_a", "w4", "inv_c"}},
                                             {true, {"w1", "inv_b"}}}) {
    std::vector<std::string> shown;
    for (const ActivityLine& line : lines) {
      if (activityLineShown(line, f.filter)) shown.push_back(line.id);
    }
    EXPECT_EQ(shown, f.ids);
  }
}

TEST(ActivityLines, RowTexts) {
  EXPECT_EQ(activityAmountText(1000), "+$10.00");
  // The minus is U+2212, not the ASCII hyphen, and zero carries no sign.
  EXPECT_EQ(activityAmountText(-999), "\u2212$9.99");
  EXPECT_EQ(activityAmountText(0), "$0.00");
  const TimeZone zone = *TimeZone::named("America/New_York");
  // 03:00 UTC on 10 March is 23:00 on 9 March in New York, so the subtitle must show the local
  // day.
  ActivityLine line{.id = "w1", .at = at("2026-03-10T03:00:00Z"), .amountCents = -999, .title = "Pro", .detail = "Work"};
  EXPECT_EQ(activityLineSubtitle(line, zone), "Mar 9 · Work");
  // With the detail empty, the refunded invoice's status takes its place after the date.
  line.detail.clear();
  line.invoice = invoice("inv", "purchase", 999, std::nullopt, "refunded");
  EXPECT_EQ(activityLineSubtitle(line, zone), "Mar 9 · Refunded");
}

TEST(PhoneInvoices, OnlyThePhonesPurchasesWithTheirTexts) {
  const std::vector<api::ApiInvoice> all = {
      api::ApiInvoice(json{{"id", "a"}, {"kind", "purchase"}, {"device_id", "p1"}, {"amount_cents", 999},
                           {"number", "A-17"}, {"at", "2026-03-06T03:00:00Z"}, {"status", "refunded"}}),
      api::ApiInvoice(json{{"id", "b"}, {"kind", "purchase"}, {"device_id", "p2"}, {"amount_cents", 999}}),
      api::ApiInvoice(json{{"id", "c"}, {"kind", "topup"}, {"device_id", "p1"}, {"amount_cents", 500}}),
      api::ApiInvoice(json{{"id", "d"}, {"kind", "renewal"}, {"device_id", "p1"}, {"amount_cents", 1999}}),
  };
  // Drops b, which is another phone's, and c, a top-up, although it names p1. A renewal counts as
  // a purchase, and the input order is kept.
  const std::vector<api::ApiInvoice> mine = phoneInvoices(all, "p1");
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].id(), "a");
  EXPECT_EQ(mine[1].id(), "d");
  const TimeZone zone = *TimeZone::named("America/New_York");
  // 03:00 UTC on 6 March is still 5 March in New York. Parts that are absent are skipped, so d,
  // with no status, time or number, gives an empty text.
  EXPECT_EQ(invoiceRowSubtitle(mine[0], zone), "Refunded · Mar 5, 2026 · A-17");
  EXPECT_EQ(invoiceRowSubtitle(mine[1], zone), "");
  EXPECT_EQ(invoiceRowValue(mine[1]), "$19.99");
  // 999 + 1999 = 2998: the refunded invoice still counts in the sum.
  EXPECT_EQ(invoicesSummary(mine), "2 invoices · $29.98");
  EXPECT_EQ(invoicesSummary({mine[0]}), "1 invoice · $9.99");
}

CivilTime day(int y, int m, int d) { return CivilTime{.year = y, .month = m, .day = d}; }

TEST(InvoicePeriods, RangesOnFixedDays) {
  struct Case {
    InvoicePeriod period;
    CivilTime today;
    DayRange range;
  };
  // A quarter is the current month and the two before it, from the first day up to today rather
  // than to the month's end. From 31 January it reaches back over the year to 1 November.
  const std::vector<Case> cases = {
      {InvoicePeriod::quarter, day(2026, 3, 20), {day(2026, 1, 1), day(2026, 3, 20)}},
      {InvoicePeriod::quarter, day(2026, 1, 31), {day(2025, 11, 1), day(2026, 1, 31)}},
      {InvoicePeriod::month, day(2026, 3, 1), {day(2026, 3, 1), day(2026, 3, 1)}},
  };
  for (const Case& c : cases) EXPECT_EQ(periodRange(c.period, std::nullopt, c.today), c.range);
  // Custom without picked days has no range, and inPeriod treats a missing range as no limit, as
  // the 1990 check below shows.
  EXPECT_EQ(periodRange(InvoicePeriod::custom, std::nullopt, day(2026, 3, 1)), std::nullopt);
  const DayRange picked{day(2026, 1, 5), day(2026, 2, 3)};
  EXPECT_EQ(periodRange(InvoicePeriod::custom, picked, day(2026, 3, 1)), picked);

  // The whole end day counts, in local time.
  const TimeZone zone = *TimeZone::named("America/New_York");
  // New York is five hours behind UTC on this date, so 1 March runs from 05:00 UTC that day up to,
  // but not including, 05:00 UTC on 2 March.
  const std::optional<DayRange> march1 = DayRange{day(2026, 3, 1), day(2026, 3, 1)};
  EXPECT_TRUE(inPeriod(at("2026-03-02T04:59:59Z"), march1, zone));
  EXPECT_FALSE(inPeriod(at("2026-03-02T05:00:00Z"), march1, zone));
  EXPECT_TRUE(inPeriod(at("2026-03-01T05:00:00Z"), march1, zone));
  EXPECT_FALSE(inPeriod(at("2026-03-01T04:59:59Z"), march1, zone));
  EXPECT_TRUE(inPeriod(at("1990-01-01T00:00:00Z"), std::nullopt, zone));

  EXPECT_EQ(customChipLabel(std::nullopt, zone), "Custom");
  EXPECT_EQ(customChipLabel(picked, zone), "Jan 5 \u2013 Feb 3, 2026");
}

TEST(InvoicePeriods, ACustomRangeKeepsToThreeMonths) {
  struct Case {
    DayRange picked;
    DayRange kept;
    bool cut;
  };
  // The end day stays and the start moves up to the same day three months earlier: 30 June allows
  // 30 March. A range that already starts there is left whole and cut stays false.
  const std::vector<Case> cases = {
      {{day(2026, 1, 1), day(2026, 6, 30)}, {day(2026, 3, 30), day(2026, 6, 30)}, true},
      {{day(2026, 3, 30), day(2026, 6, 30)}, {day(2026, 3, 30), day(2026, 6, 30)}, false},
      // No 31 February: the month's last day.
      {{day(2025, 12, 1), day(2026, 5, 31)}, {day(2026, 2, 28), day(2026, 5, 31)}, true},
      {{day(2023, 11, 1), day(2024, 5, 31)}, {day(2024, 2, 29), day(2024, 5, 31)}, true},
      {{day(2025, 9, 1), day(2026, 1, 15)}, {day(2025, 10, 15), day(2026, 1, 15)}, true},
  };
  for (const Case& c : cases) {
    const KeptRange kept = keptToThreeMonths(c.picked);
    EXPECT_EQ(kept.range, c.kept);
    EXPECT_EQ(kept.cut, c.cut);
  }
  EXPECT_EQ(pickableDays(day(2026, 3, 20)), (DayRange{day(2021, 1, 1), day(2026, 3, 20)}));
  // With nothing picked yet, the picker opens on the first of the previous month through today,
  // here crossing into December 2025.
  EXPECT_EQ(pickerStart(std::nullopt, day(2026, 1, 20)), (DayRange{day(2025, 12, 1), day(2026, 1, 20)}));
}

}  // namespace
}  // namespace zelvo::billing
