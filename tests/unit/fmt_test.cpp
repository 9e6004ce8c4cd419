/*
 * Pins the exact strings that users read for money, figures, sizes, dates, ages and spans, and for
 * the invoice labels put together from them. Most tests walk a table of inputs and expected texts,
 * with a trace that names the failing row. Instants are mostly built from calendar fields in an
 * explicit zone and formatted with a zone passed in, so the machine's own zone does not matter.
 * The exception is the test of the local zone, which changes the process's TZ variable and has to
 * put it back.
 */
#include "core/util/fmt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/util/invoice_label.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Eastern time with its daylight-saving rules written out, so the test needs no zone database.
TimeZone eastern() { return *TimeZone::named("EST5EDT,M3.2.0,M11.1.0"); }

// Turns calendar fields, as a clock in that zone would show them, into an instant. The same fields
// in another zone give another instant; hour and minute default to midnight.
Instant at(const TimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0) {
  return zone.instant({.year = year, .month = month, .day = day, .hour = hour, .minute = minute});
}

TEST(Fmt, Money) {
  // The minus sign follows the dollar sign. An amount that rounds to zero loses its sign, so
  // -0.004 is "$0.00", and a value that is not a number is shown as zero too.
  const std::pair<double, const char*> cases[] = {
      {5, "$5.00"},      {9.99, "$9.99"}, {0, "$0.00"},      {1234.5, "$1234.50"},
      {9.995, "$10.00"},  // half away from zero on the decimal value, not on its binary neighbour
      {0.125, "$0.13"},  {-5, "$-5.00"},  {-0.004, "$0.00"}, {std::numeric_limits<double>::quiet_NaN(), "$0.00"},
  };
  for (const auto& [amount, expected] : cases) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(Fmt::price(amount), expected);
  }
  EXPECT_EQ(Fmt::priceCents(2500), "$25.00");
  EXPECT_EQ(Fmt::priceCents(5), "$0.05");
  EXPECT_EQ(Fmt::priceCents(-123456), "$-1234.56");
  // The smallest 64-bit number has no positive counterpart in its own type, so the sign cannot be
  // split off by simply negating it; all digits must still come out right.
  EXPECT_EQ(Fmt::priceCents(std::numeric_limits<std::int64_t>::min()), "$-92233720368547758.08");
}

TEST(Fmt, RoundedFigures) {
  struct Case {
    double value;
    const char* upTo1;
    const char* upTo2;
  };
  // The two columns are upper limits: trailing zeros and a bare point are dropped, so 4.96 to one
  // decimal is "5" and not "5.0". Halves go away from zero on the value as written, which makes
  // 1.005 "1.01" although its binary form lies slightly below.
  const Case cases[] = {
      {2.25, "2.3", "2.25"},    {4.96, "5", "4.96"},       {12.0, "12", "12"},   {12.5, "12.5", "12.5"},
      {12.499, "12.5", "12.5"}, {3.14159, "3.1", "3.14"},  {1.005, "1", "1.01"}, {-2.25, "-2.3", "-2.25"},
      {0.04, "0", "0.04"},      {999.999, "1000", "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Fmt::upTo1(c.value), c.upTo1);
    EXPECT_EQ(Fmt::upTo2(c.value), c.upTo2);
  }
  // Halves go away from zero here as well: 0.145 is 14.5 percent and gives "15%", and -0.005 gives
  // "-1%".
  const std::pair<double, const char*> percents[] = {
      {0.856, "86%"}, {0.005, "1%"}, {0.004, "0%"}, {0.145, "15%"}, {1, "100%"}, {0, "0%"}, {-0.005, "-1%"},
  };
  for (const auto& [fraction, expected] : percents) {
    SCOPED_TRACE(fraction);
    EXPECT_EQ(Fmt::percent(fraction), expected);
  }
  // The used figure may have a decimal, and drops it when whole.
  EXPECT_EQ(Fmt::storageSpaced(12.5, 64), "12.5 / 64 GB");
  EXPECT_EQ(Fmt::storageSpaced(12.0, 128), "12 / 128 GB");
}

TEST(Fmt, Bytes) {
  // The unit is picked from the exact count before rounding. 1048575 is one byte short of a
  // megabyte, so it stays in KB and rounds up to "1024 KB". KB are whole numbers, which turns 1536
  // / 1024 = 1.5 into "2 KB", while MB and GB keep one decimal. GB is the largest unit, so the
  // last row is 2^63 / 2^30 = 8589934592.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {1048575, "1024 KB"},
      {1048576, "1 MB"},
      {1572864, "1.5 MB"},
      {1073741823, "1024 MB"},
      {1073741824, "1 GB"},
      {1610612736, "1.5 GB"},
      {std::numeric_limits<std::int64_t>::max(), "8589934592 GB"},
  };
  for (const auto& [count, expected] : cases) {
    SCOPED_TRACE(count);
    EXPECT_EQ(Fmt::bytes(count), expected);
  }
}

TEST(Fmt, ClockAndDates) {
  const TimeZone zone = eastern();
  // Midnight and noon are the edges of a twelve-hour clock: hour 0 is shown as 12 AM and hour 12
  // as 12 PM.
  const std::pair<Instant, const char*> clocks[] = {
      {at(zone, 2025, 3, 7, 0, 5), "12:05 AM"},   {at(zone, 2025, 3, 7, 12, 0), "12:00 PM"},
      {at(zone, 2025, 3, 7, 13, 7), "1:07 PM"},   {at(zone, 2025, 3, 7, 23, 59), "11:59 PM"},
      {at(zone, 2025, 3, 7, 11, 59), "11:59 AM"},
  };
  for (const auto& [instant, expected] : clocks) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Fmt::clock(instant, zone), expected);
  }
  EXPECT_EQ(Fmt::date(at(zone, 2025, 3, 7, 9), zone), "Mar 7");
  EXPECT_EQ(Fmt::dateLong(at(zone, 2025, 3, 7, 9), zone), "Mar 7, 2025");
  EXPECT_EQ(Fmt::dateLong(at(zone, 2024, 12, 31, 23, 59), zone), "Dec 31, 2024");
  // The same instant on another day elsewhere.
  EXPECT_EQ(Fmt::date(at(zone, 2025, 3, 7, 23), *TimeZone::named("UTC")), "Mar 8");
}

TEST(Fmt, LocalZoneFollowsTz) {
  const char* previous = std::getenv("TZ");
  // Copied before TZ is changed, because the pointer from getenv may no longer be valid after
  // setenv.
  const std::string saved = previous ? previous : "";
  // The sign in this notation counts westward, so "JST-9" lies nine hours ahead of UTC and noon
  // there reads 9:00 PM.
  setenv("TZ", "JST-9", 1);
  // Makes the C library read the changed variable; setting it does not by itself update the zone
  // already loaded.
  tzset();
  const Instant noonUtc = at(*TimeZone::named("UTC"), 2025, 3, 7, 12);
  EXPECT_EQ(Fmt::clock(noonUtc), "9:00 PM");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(Fmt::clock(noonUtc), "12:00 PM");
  // A variable that was unset is removed again, not set to an empty text, so that later tests in
  // this process find the zone as it was.
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Fmt, Since) {
  const TimeZone zone = eastern();
  const Instant now = at(zone, 2025, 3, 20, 12);
  // Ages are cut down, never rounded up: 5 hours and 59 minutes is "5h ago". From seven full days
  // on the date is shown instead, here 13 March for a now of 20 March.
  const std::pair<Instant, const char*> cases[] = {
      {now + 5min, "just now"},  // in the future
      {now, "just now"},        {now - 30s, "just now"},         {now - 1min, "1m ago"},
      {now - 59min, "59m ago"}, {now - 5h - 59min, "5h ago"},    {now - 23h - 59min, "23h ago"},
      {now - 72h, "3d ago"},    {now - 6 * 24h - 23h, "6d ago"}, {now - 7 * 24h, "Mar 13, 2025"},
  };
  for (const auto& [instant, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Fmt::since(instant, now, zone), expected);
  }
}

TEST(Fmt, SpanCountsCalendarUnits) {
  const TimeZone zone = eastern();
  struct Case {
    const char* name;
    Instant start;
    Instant end;
    const char* expected;
  };
  const Instant base = at(zone, 2025, 6, 1, 10);
  // At most two units are shown, skipping those that are zero. 31 January has no matching day in
  // February, so the span to 1 March is counted as 29 days. "<1h" marks a short span, "0h" an
  // empty or backward one. Days follow the calendar: 5 to 10 March is "5d" although an hour is
  // missing. In the long day, 24 and a half hours remain after the first day, but the next date is
  // not reached, so the rest stops at 23h.
  const Case cases[] = {
      {"month end in a common year", at(zone, 2025, 1, 31, 10), at(zone, 2025, 3, 1, 10), "29d"},
      {"months then days", at(zone, 2025, 1, 10, 10), at(zone, 2025, 3, 15, 14), "2m 5d"},
      {"zero units in between are skipped", at(zone, 2024, 6, 1, 10), at(zone, 2025, 6, 1, 15), "1y 5h"},
      {"only the first two units", at(zone, 2024, 1, 1, 0), at(zone, 2025, 3, 4, 5), "1y 2m"},
      {"under an hour", base, base + 40min, "<1h"},
      {"empty", base, base, "0h"},
      {"backwards", base, base - 1h, "0h"},
      {"hours only", base, base + 5h + 59min, "5h"},
      // Daylight saving starts on 9 March and ends on 2 November 2025 in this zone.
      {"five calendar days across the spring change", at(zone, 2025, 3, 5, 10), at(zone, 2025, 3, 10, 10), "5d"},
      {"a short day then hours", at(zone, 2025, 3, 8, 10), at(zone, 2025, 3, 9, 12), "1d 2h"},
      {"two calendar days across the autumn change", at(zone, 2025, 11, 1, 10), at(zone, 2025, 11, 3, 10), "2d"},
      {"a long day stays short of the next", at(zone, 2025, 11, 1, 0), at(zone, 2025, 11, 2, 23, 30), "1d 23h"},
      {"a month across the spring change", at(zone, 2025, 2, 20, 10), at(zone, 2025, 3, 20, 10), "1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fmt::span(c.start, c.end, zone), c.expected);
  }
}

TEST(Fmt, SpanStartingInsideTheRepeatedHour) {
  const TimeZone zone = eastern();
  // 1:30 EDT on 2 November 2025, the first of the two 1:30s.
  const Instant start = at(zone, 2025, 11, 2, 5, 30) - 4h;
  // The clock shows hour 1 twice on this day. Checking the hour first keeps a mistake in the setup
  // from passing as a result of the span.
  ASSERT_EQ(zone.civil(start).hour, 1);
  EXPECT_EQ(Fmt::span(start, start + 2h, zone), "2h");
}

TEST(InvoiceLabel, TopUpsAndSubscriptions) {
  const TimeZone zone = eastern();
  // Noon in UTC is 7 AM in the eastern zone, still 7 March, but 2 AM on 8 March in the zone
  // fourteen hours ahead used below.
  const Instant noonUtcMarch7 = at(*TimeZone::named("UTC"), 2025, 3, 7, 12);
  InvoiceFacts topUp{.number = "A-17",
                     .kind = "topup",
                     .amountCents = 2500,
                     .provider = "stripe",
                     .at = noonUtcMarch7,
                     .namesCard = true};
  EXPECT_EQ(invoiceLabel(topUp, zone), "A-17 · Wallet load · Card · $25.00 on Mar 7");
  // Without the card flag the label falls back to the provider's name; the other parts stay as
  // they were.
  topUp.namesCard = false;
  EXPECT_EQ(invoiceLabel(topUp, zone), "A-17 · Wallet load · Stripe · $25.00 on Mar 7");
  EXPECT_EQ(invoiceLabel(topUp, *TimeZone::named("Pacific/Kiritimati")),
            "A-17 · Wallet load · Stripe · $25.00 on Mar 8");

  // With no kind given the label is that of a subscription. Plan and term are each optional, and
  // the word "Subscription" appears only when both are missing. No date is added here.
  EXPECT_EQ(invoiceLabel({.amountCents = 999}, zone), "Subscription · $9.99");
  EXPECT_EQ(invoiceLabel({.amountCents = 999, .plan = "pro"}, zone), "Pro · $9.99");
  EXPECT_EQ(invoiceLabel({.amountCents = 999, .termLabel = "1 month"}, zone), "1 month · $9.99");
  // The first letter is raised even outside ASCII, so "élite" becomes "Élite".
  EXPECT_EQ(invoiceLabel({.number = "B-2", .amountCents = 2997, .plan = "élite", .termLabel = "3 months"}, zone),
            "B-2 · Élite · 3 months · $29.97");
}

TEST(InvoiceLabel, TopUpSources) {
  // The card flag counts for "stripe" only: the last row sets it as well and still gives
  // "Balance", the answer for an empty or unknown provider.
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"play", false, "Google Play"}, {"msstore", false, "Microsoft Store"},
      {"stripe", true, "Card"},       {"stripe", false, "Stripe"},
      {"dev", false, "Test"},         {"", false, "Balance"},
      {"paypal", true, "Balance"},
  };
  for (const auto& [provider, namesCard, expected] : cases) {
    SCOPED_TRACE(provider);
    EXPECT_EQ(topUpSource(provider, namesCard), expected);
  }
}

}  // namespace
}  // namespace zelvo
