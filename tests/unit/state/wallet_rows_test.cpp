/*
 * Feeds JSON entries through the wallet row builders and compares the models::WalletEntry values
 * that come out. One path turns a single activity entry into a row, a second does so for a list
 * and filters it, and a third derives rows from invoices, with signs, filtering and order of its
 * own. The current time is passed in, so a row without a time gets a known value.
 */
#include "core/state/wallet_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

using nlohmann::json;

// Lies later than the dates used in the entries and invoices here, so a row that falls back to it
// sorts as the newest.
const Instant kRowsNow = Instant(std::chrono::seconds(1'800'000'000));

TEST(WalletRows, TitlesAndDetailsOfActivityLines) {
  struct Case {
    json entry;
    std::string title;
    std::string detail;
  };
  // Plan and term name the row when the entry has them, ahead of its own title. A plan line builds
  // its detail from the device and, for a renewal or upgrade, the kind, and drops the entry's own
  // detail. Without plan and term the title comes from the entry, else from the kind, where a
  // purchase depends on the sign: 999 reads "Wallet loaded", -999 "Paid from balance".
  const std::vector<Case> cases = {
      {{{"kind", "renewal"}, {"plan", "pro"}, {"term", "quarter"}, {"device_name", "Work"}, {"amount_cents", -999}},
       "Pro · 3 months", "Work · Renewal"},
      {{{"kind", "upgrade"}, {"plan", "pro"}, {"amount_cents", -500}, {"detail", "ignored for a phone line"}},
       "Pro", "Upgrade"},
      {{{"kind", "purchase"}, {"plan", "basic"}, {"term", "year"}, {"title", "Bought"}, {"amount_cents", -9990}},
       "Basic · 1 year", ""},
      // An empty plan is not a phone line: its own title, else the table's.
      {{{"kind", "purchase"}, {"plan", ""}, {"title", "Bought a phone"}, {"amount_cents", -999}},
       "Bought a phone", ""},
      {{{"kind", "purchase"}, {"amount_cents", -999}, {"device_name", "Games"}}, "Paid from balance", "Games"},
      {{{"kind", "purchase"}, {"amount_cents", 999}}, "Wallet loaded", ""},
      {{{"kind", "topup"}, {"amount_cents", 500}, {"detail", "Card"}}, "Wallet loaded", "Card"},
      {{{"kind", "refund"}, {"amount_cents", 500}}, "Refund", ""},
      {{{"kind", "topup_refund"}, {"amount_cents", -500}}, "Top-up refunded", ""},
      {{{"kind", "adjustment"}, {"amount_cents", 5}}, "Adjustment", ""},
      {{{"kind", "renewal"}, {"amount_cents", -999}}, "Renewal", ""},
      {{{"kind", "upgrade"}, {"term", "month"}, {"amount_cents", -999}}, "1 month", ""},
      {{{"kind", "mystery"}, {"amount_cents", 0}}, "Paid from balance", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    // walletEntryOf makes a row even for an amount of 0, as the last case shows; dropping those is
    // left to walletRowsOf.
    const models::WalletEntry row = walletEntryOf(api::ApiWalletEntry(c.entry), kRowsNow);
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.detail, c.detail);
  }
}

TEST(WalletRows, ZeroAmountsAreLeftOutAndTheRestKeepTheirFields) {
  const std::vector<api::ApiWalletEntry> entries = {
      api::ApiWalletEntry(json{{"id", "a"}, {"kind", "topup"}, {"amount_cents", 0}}),
      api::ApiWalletEntry(json{{"id", "b"}, {"kind", "topup"}, {"amount_cents", 700}, {"invoice_id", "inv_9"},
                               {"created_at", "2026-03-01T10:00:00Z"}}),
      api::ApiWalletEntry(json{{"id", "c"}, {"amount_cents", -100}}),
  };
  const std::vector<models::WalletEntry> rows = walletRowsOf(entries, kRowsNow);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, "b");
  EXPECT_EQ(rows[0].invoiceId, "inv_9");
  EXPECT_EQ(rows[0].kind, "topup");
  // Shows that created_at was parsed and not replaced by the fallback.
  EXPECT_NE(rows[0].at, kRowsNow);
  EXPECT_EQ(rows[1].at, kRowsNow);  // no time given
  EXPECT_EQ(rows[1].kind, "");
}

TEST(WalletRows, InvoicesStandInForTheActivity) {
  // The open invoice and the one for 0 get no row, but a missing status does not exclude one.
  // Top-ups keep their sign, kind and invoice id. The others count as spending: 19990 becomes
  // -19990, and kind and invoice id stay empty even when the invoice says renewal. The input is
  // out of order, and the rows must come back newest first.
  const std::vector<api::ApiInvoice> invoices = {
      api::ApiInvoice(json{{"id", "unpaid"}, {"kind", "topup"}, {"status", "open"}, {"amount_cents", 500},
                           {"at", "2026-03-05T00:00:00Z"}}),
      api::ApiInvoice(json{{"id", "card"}, {"kind", "topup"}, {"status", "paid"}, {"provider", "stripe"},
                           {"card_last4", "4242"}, {"amount_cents", 500}, {"at", "2026-03-01T00:00:00Z"}}),
      api::ApiInvoice(json{{"id", "stripe"}, {"kind", "topup"}, {"status", "paid"}, {"provider", "stripe"},
                           {"amount_cents", 300}, {"at", "2026-03-02T00:00:00Z"}}),
      api::ApiInvoice(json{{"id", "other"}, {"kind", "topup"}, {"status", "paid"}, {"provider", "msstore"},
                           {"amount_cents", 300}, {"at", "2026-02-01T00:00:00Z"}}),
      api::ApiInvoice(json{{"id", "phone"}, {"plan", "pro"}, {"term", "year"}, {"device_name", "Work"},
                           {"amount_cents", 19990}, {"at", "2026-03-03T00:00:00Z"}}),
      api::ApiInvoice(json{{"id", "free"}, {"kind", "renewal"}, {"amount_cents", 0}}),
      api::ApiInvoice(json{{"id", "unnamed"}, {"kind", "renewal"}, {"amount_cents", 100}}),
  };
  const std::vector<models::WalletEntry> rows = walletRowsFromInvoices(invoices, kRowsNow);
  struct Row {
    std::string id;
    std::int64_t amount;
    std::string title;
    std::string detail;
    std::string kind;
    std::string invoiceId;
  };
  // A top-up's detail is "Card" when card_last4 is known, otherwise the provider's display name,
  // and empty for msstore.
  const std::vector<Row> expected = {
      {"unnamed", -100, "Phone", "", "", ""},  // no time: read now, the newest
      {"phone", -19990, "Pro · 1 year", "Work", "", ""},
      {"stripe", 300, "Wallet loaded", "Stripe", "topup", "stripe"},
      {"card", 500, "Wallet loaded", "Card", "topup", "card"},
      {"other", 300, "Wallet loaded", "", "topup", "other"},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(rows[i].id, expected[i].id);
    EXPECT_EQ(rows[i].amountCents, expected[i].amount);
    EXPECT_EQ(rows[i].title, expected[i].title);
    EXPECT_EQ(rows[i].detail, expected[i].detail);
    EXPECT_EQ(rows[i].kind, expected[i].kind);
    EXPECT_EQ(rows[i].invoiceId, expected[i].invoiceId);
  }
}

}  // namespace
}  // namespace zelvo
