/*
 * Checks how an invoice turns into the text on its printed paper, and the wording of the page and
 * PDF around it. Most tests build an invoice from a few JSON fields, leaving out whatever the case
 * treats as missing, and compare the resulting rows with fixed text. The paper tests go through
 * one helper that supplies the billed account and a shared clock five hours behind UTC, so dates
 * show whether local time was used. The later tests call the page rules directly with the same
 * kind of invoice, and the file name tests bring their own clocks.
 */
#include "core/billing/invoice_paper_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/dto/wallet_views.h"
#include "core/billing/invoice_page_rules.h"
#include "core/util/virtual_clock.h"

namespace zelvo::billing {
namespace {

using nlohmann::json;

// UTC−5: instants late in a UTC day fall on the day before.
VirtualClock& paperClock() {
  // The offset is in minutes, so -300 is five hours. The clock is created once and shared by every
  // test that uses paperOf; advancing it in one test would carry over into the next.
  static VirtualClock clock(VirtualClock::defaultStart(), -300);
  return clock;
}

// The account has a default because only the billing row test cares about it.
InvoicePaperRows paperOf(const json& invoice, const std::string& billedTo = "ana@example.com") {
  return invoicePaperRows(api::ApiInvoice(invoice), billedTo, paperClock());
}

// The rows always run in the same order: a subtotal and discount if there is a discount, the
// total, how it was paid, then the refund and what remains. The line amount is the price before
// the discount, so 999 cents paid after 300 off prints $12.99 on the line and in the subtotal, and
// $9.99 as the total. An amount of zero has no payment row.
TEST(InvoicePaperRows, DescriptionLineAndTotalsByKindAndAmounts) {
  struct Case {
    const char* what;
    json invoice;
    std::string description;
    std::string lineAmount;
    // The whole list is compared, so a missing, extra or misplaced row fails too. The third value
    // is true for the Total and Net paid rows and left at its default for the others.
    std::vector<PaperTotal> totals;
  };
  // Top-ups say what they were paid with: the card brand and last digits, "Card" if only the
  // digits are known, or the provider's name. A card brand is ignored for Play and test top-ups.
  // For the partly refunded plan, 9000 plus 1000 gives the $100.00 line, and 9000 less 2500 leaves
  // $65.00. In the last row, adding one cent of discount to the largest 64-bit amount must stop at
  // that maximum instead of overflowing, and the negative refund counts as none.
  const std::vector<Case> cases = {
      {"card top-up",
       {{"kind", "topup"},
        {"status", "paid"},
        {"provider", "stripe"},
        {"card_brand", "visa"},
        {"card_last4", "4242"},
        {"amount_cents", 2000}},
       "Wallet load",
       "$20.00",
       {{"Total", "$20.00", true}, {"Paid with", "Visa \u2022\u2022 4242"}}},
      {"card top-up without card facts",
       {{"kind", "topup"}, {"status", "paid"}, {"provider", "stripe"}, {"amount_cents", 2000}},
       "Wallet load",
       "$20.00",
       {{"Total", "$20.00", true}, {"Paid with", "Stripe"}}},
      {"card top-up with only the last four digits",
       {{"kind", "topup"}, {"provider", "stripe"}, {"card_last4", "0005"}, {"amount_cents", 500}},
       "Wallet load",
       "$5.00",
       {{"Total", "$5.00", true}, {"Paid with", "Card \u2022\u2022 0005"}}},
      {"top-up through Google Play, a card named or not",
       {{"kind", "topup"}, {"provider", "play"}, {"card_brand", "visa"}, {"amount_cents", 999}},
       "Wallet load (Google Play)",
       "$9.99",
       {{"Total", "$9.99", true}, {"Paid with", "Google Play"}}},
      {"test top-up",
       {{"kind", "topup"}, {"provider", "dev"}, {"card_brand", "visa"}, {"amount_cents", 100}},
       "Wallet load",
       "$1.00",
       {{"Total", "$1.00", true}, {"Paid with", "Test"}}},
      {"purchase with a discount and a coupon code",
       {{"kind", "purchase"},
        {"status", "paid"},
        {"plan", "pro"},
        {"term", "month"},
        {"amount_cents", 999},
        {"discount_cents", 300},
        {"coupon_code", "SPRING<b>"}},
       "Pro \u00b7 1 month",
       "$12.99",
       {{"Subtotal", "$12.99"},
        {"Discount (SPRING<b>)", "\u2212$3.00"},
        {"Total", "$9.99", true},
        {"Paid from balance", "\u2212$9.99"}}},
      {"discount without a code",
       {{"plan", "basic"}, {"amount_cents", 500}, {"discount_cents", 100}},
       "Basic",
       "$6.00",
       {{"Subtotal", "$6.00"},
        {"Discount", "\u2212$1.00"},
        {"Total", "$5.00", true},
        {"Paid from balance", "\u2212$5.00"}}},
      {"refunded without a refunded amount",
       {{"status", "refunded"}, {"term", "quarter"}, {"amount_cents", 2997}},
       "3 months",
       "$29.97",
       {{"Total", "$29.97", true},
        {"Paid from balance", "\u2212$29.97"},
        {"Refunded", "\u2212$29.97"},
        {"Net paid", "$0.00", true}}},
      {"discounted and partly refunded",
       {{"status", "paid"},
        {"plan", "élite"},
        {"term", "year"},
        {"amount_cents", 9000},
        {"discount_cents", 1000},
        {"coupon_code", "YEAR10"},
        {"amount_refunded_cents", 2500}},
       "Élite \u00b7 1 year",
       "$100.00",
       {{"Subtotal", "$100.00"},
        {"Discount (YEAR10)", "\u2212$10.00"},
        {"Total", "$90.00", true},
        {"Paid from balance", "\u2212$90.00"},
        {"Refunded", "\u2212$25.00"},
        {"Net paid", "$65.00", true}}},
      {"a refunded top-up with its refunded amount",
       {{"kind", "topup"},
        {"status", "refunded"},
        {"provider", "stripe"},
        {"amount_cents", 2000},
        {"amount_refunded_cents", 500}},
       "Wallet load",
       "$20.00",
       {{"Total", "$20.00", true}, {"Paid with", "Stripe"}, {"Refunded", "\u2212$5.00"}, {"Net paid", "$15.00", true}}},
      {"an amount of zero, nothing named",
       {{"kind", "renewal"}, {"amount_cents", 0}},
       "Zelvo Cloud service",
       "$0.00",
       {{"Total", "$0.00", true}}},
      {"amounts at the ends of their range stay in range",
       {{"amount_cents", 9223372036854775807LL}, {"discount_cents", 1}, {"amount_refunded_cents", -5}},
       "Zelvo Cloud service",
       "$92233720368547758.07",
       {{"Subtotal", "$92233720368547758.07"},
        {"Discount", "\u2212$0.01"},
        {"Total", "$92233720368547758.07", true},
        {"Paid from balance", "\u2212$92233720368547758.07"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InvoicePaperRows rows = paperOf(c.invoice);
    EXPECT_EQ(rows.description, c.description);
    EXPECT_EQ(rows.lineAmount, c.lineAmount);
    EXPECT_EQ(rows.totals, c.totals);
    // The closing line is the same for every case, refunded and zero amounts included.
    EXPECT_EQ(rows.closing, "Thank you. This document is your receipt.");
  }
}

// The kind sets the title, the number or else the id sets the reference, and a missing or
// unreadable date leaves its place empty.
TEST(InvoicePaperRows, HeaderNamesTheKindReferenceLocalDateAndStatus) {
  struct Case {
    json invoice;
    std::string title, reference, date, status;
    PaperInk ink;
  };
  // The first two instants are three hours apart on the same UTC day, but five hours behind UTC
  // they are 22:00 on March 7 and 01:00 on March 8. An empty number counts as missing, so the id
  // takes its place. A refunded invoice keeps the ink of a paid one, and failed has its own. A
  // status the app doesn't know is still printed in capitals, in plain ink.
  const std::vector<Case> cases = {
      {{{"id", "inv_1"}, {"number", "R-0042"}, {"kind", "topup"}, {"status", "paid"}, {"at", "2026-03-08T03:00:00Z"}},
       "RECEIPT",
       "R-0042",
       "Mar 7, 2026",
       "PAID",
       PaperInk::paid},
      {{{"id", "inv_2"}, {"status", "refunded"}, {"at", "2026-03-08T06:00:00Z"}},
       "INVOICE",
       "inv_2",
       "Mar 8, 2026",
       "REFUNDED",
       PaperInk::paid},
      {{{"id", "inv_3"}, {"number", ""}, {"status", "failed"}}, "INVOICE", "inv_3", "", "FAILED", PaperInk::failed},
      {{{"id", "inv_4"}, {"kind", "upgrade"}, {"status", "pending"}}, "INVOICE", "inv_4", "", "PENDING", PaperInk::ink},
      {{{"id", "inv_5"}, {"status", "ouvert"}, {"at", "not a date"}}, "INVOICE", "inv_5", "", "OUVERT", PaperInk::ink},
      {{{"id", "inv_6"}}, "INVOICE", "inv_6", "", "", PaperInk::ink},
      {json::object(), "INVOICE", "", "", "", PaperInk::ink},
  };
  for (const Case& c : cases) {
    // These cases have no label of their own, so the invoice's JSON identifies the one that
    // failed.
    SCOPED_TRACE(c.invoice.dump());
    const InvoicePaperRows rows = paperOf(c.invoice);
    EXPECT_EQ(rows.title, c.title);
    EXPECT_EQ(rows.reference, c.reference);
    EXPECT_EQ(rows.date, c.date);
    EXPECT_EQ(rows.status, c.status);
    EXPECT_EQ(rows.statusInk, c.ink);
  }
}

TEST(InvoicePaperRows, BillingRowNamesTheAccountAndTheServiceWhenThereIsOne) {
  EXPECT_EQ(paperOf({{"id", "a"}}, "").billedTo, "Your account");
  EXPECT_EQ(paperOf({{"id", "a"}}, "ana@example.com").billedTo, "ana@example.com");
  // A top-up with nothing but a period start gets no service row. A phone or a plan, as below, is
  // enough for one.
  EXPECT_FALSE(paperOf({{"id", "a"}, {"kind", "topup"}, {"period_start", "2026-03-01T00:00:00Z"}}).service);

  // Both ends of the period move back to the local day before, and the year is printed once, after
  // the end. The rows hold plain text, so the angle brackets in the phone's name come through
  // unchanged.
  const auto both = paperOf({{"device_name", "Work <i>phone</i>"},
                             {"plan", "pro"},
                             {"term", "month"},
                             {"period_start", "2026-03-08T03:00:00Z"},
                             {"period_end", "2026-04-08T03:00:00Z"}});
  // Asserted rather than expected, because the next line reads through the optional and the test
  // must stop here if it is empty.
  ASSERT_TRUE(both.service);
  EXPECT_EQ(*both.service, (PaperService{"Work <i>phone</i>", "Pro \u00b7 1 month", "Mar 7 \u2013 Apr 7, 2026"}));

  // A period needs both ends; with only the end known it stays empty. The plan's place is filled
  // with the general service name.
  const auto phoneOnly = paperOf({{"device_name", "Games"}, {"period_end", "2026-04-08T03:00:00Z"}});
  ASSERT_TRUE(phoneOnly.service);
  EXPECT_EQ(*phoneOnly.service, (PaperService{"Games", "Zelvo Cloud service", ""}));

  const auto planOnly = paperOf({{"plan", "basic"}, {"period_start", "2026-03-08T03:00:00Z"}});
  ASSERT_TRUE(planOnly.service);
  EXPECT_EQ(*planOnly.service, (PaperService{"", "Basic", ""}));
}

// The label uses the same kind and reference as the paper's header, in ordinary case, followed by
// the total.
TEST(InvoicePaperRows, AccessibleLabelNamesKindReferenceAndTotal) {
  EXPECT_EQ(paperOf({{"id", "a"}, {"number", "R-7"}, {"kind", "topup"}, {"amount_cents", 2000}}).accessibleLabel,
            "Receipt R-7, $20.00");
  EXPECT_EQ(paperOf({{"id", "a"}, {"number", "A-17"}, {"amount_cents", 999}}).accessibleLabel, "Invoice A-17, $9.99");
  // Without a number the paper shows its id, and so does the label.
  EXPECT_EQ(paperOf({{"id", "inv_9"}, {"amount_cents", -150}}).accessibleLabel, "Invoice inv_9, \u2212$1.50");
}

TEST(InvoicePaperRows, CardBrandNames) {
  // Known brands are matched without regard to case and get their proper names, including both
  // spellings of American Express. Any other brand gets a capital first letter and the rest in
  // lower case, so "JCB" becomes "Jcb". Bytes that aren't valid UTF-8 are returned as they came,
  // and an empty brand becomes "Card".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"visa", "Visa"},
      {"VISA", "Visa"},
      {"amex", "American Express"},
      {"American_Express", "American Express"},
      {"mastercard", "Mastercard"},
      {"discover", "Discover"},
      {"", "Card"},
      {"unionpay", "Unionpay"},
      {"JCB", "Jcb"},
      {"élan", "Élan"},  // the first character, not its first byte
      {"\xff\xfe", "\xff\xfe"},
  };
  for (const auto& [brand, shown] : cases) {
    SCOPED_TRACE(brand);
    EXPECT_EQ(paperBrand(brand), shown);
  }
}

TEST(InvoicePaperRows, MoneyPutsTheMinusSignBeforeTheDollar) {
  EXPECT_EQ(paperMoney(0), "$0.00");
  EXPECT_EQ(paperMoney(5), "$0.05");
  EXPECT_EQ(paperMoney(123456), "$1234.56");
  EXPECT_EQ(paperMoney(-300), "\u2212$3.00");
  // The lowest 64-bit value has no positive counterpart, so simply flipping its sign would
  // overflow. It is written as a subtraction because its digits without the sign don't fit the
  // type.
  EXPECT_EQ(paperMoney(-9223372036854775807LL - 1), "\u2212$92233720368547758.08");
}

// The exact values are fixed here, so changing a colour of the paper has to be done in both
// places. The leading FF makes each one fully opaque.
TEST(InvoicePaperRows, StatusColoursAreThePapersOwn) {
  EXPECT_EQ(paperColor(PaperInk::paid).argb(), 0xFF2E6B2Fu);
  EXPECT_EQ(paperColor(PaperInk::failed).argb(), 0xFFB3261Eu);
  EXPECT_EQ(paperColor(PaperInk::ink).argb(), 0xFF1B1D17u);
  EXPECT_EQ(paperColor(PaperInk::muted).argb(), 0xFF6B6E63u);
  EXPECT_EQ(paperColor(PaperInk::rule).argb(), 0xFFCFCCC2u);
  EXPECT_EQ(kPaperGround.argb(), 0xFFFAF8F2u);
}

TEST(InvoicePaperRows, RefundedAmount) {
  // A refunded status without an amount means everything came back, here 999. A stated amount
  // takes precedence, so 300 wins over 999, and it counts even while the status still says paid. A
  // negative amount is treated as zero.
  const std::vector<std::pair<json, std::int64_t>> cases = {
      {{{"status", "refunded"}, {"amount_cents", 999}}, 999},
      {{{"status", "refunded"}, {"amount_cents", 999}, {"amount_refunded_cents", 300}}, 300},
      {{{"status", "paid"}, {"amount_cents", 999}, {"amount_refunded_cents", 1}}, 1},
      {{{"status", "paid"}, {"amount_cents", 999}}, 0},
      {{{"status", "paid"}, {"amount_cents", 999}, {"amount_refunded_cents", -4}}, 0},
  };
  for (const auto& [invoice, refunded] : cases) {
    SCOPED_TRACE(invoice.dump());
    EXPECT_EQ(refundedCents(api::ApiInvoice(invoice)), refunded);
  }
}

// ---- The page around the paper and its PDF

api::ApiInvoice pageInvoice(const json& fields) { return api::ApiInvoice(fields); }

TEST(InvoicePdfName, TheLocalLongDateOrElseAPlainId) {
  // UTC−5: 03:00 UTC on 6 March is still 5 March on the local dial.
  const VirtualClock west(VirtualClock::defaultStart(), -300);
  // One hour ahead of UTC the same instant is 04:00 on 6 March, so one invoice gets a different
  // file name in each zone.
  const VirtualClock east(VirtualClock::defaultStart(), 60);
  const json dated = {{"id", "inv_1"}, {"at", "2025-03-06T03:00:00Z"}};
  EXPECT_EQ(invoicePdfName(pageInvoice(dated), west), "cloudphone-mar-5-2025.pdf");
  EXPECT_EQ(invoicePdfName(pageInvoice(dated), east), "cloudphone-mar-6-2025.pdf");
  EXPECT_EQ(invoicePdfName(pageInvoice({{"id", "inv_1"}, {"at", "2025-11-20T12:00:00Z"}}), west),
            "cloudphone-nov-20-2025.pdf");

  struct Case {
    std::string id;
    std::string name;
  };
  // Without a date the id goes into the name, where slashes, backslashes and control characters
  // each become an underscore, and so does a leading dot. In "../../.bashrc" the first dot and
  // both slashes are replaced, giving "_._.._.bashrc"; the other dots stay. Letters outside ASCII
  // are kept whole.
  const std::vector<Case> cases = {
      {"inv_7", "cloudphone-inv_7.pdf"},
      {"../../.bashrc", "cloudphone-_._.._.bashrc.pdf"},
      {"a\\b/c", "cloudphone-a_b_c.pdf"},
      {"x\ny\tz\x7f", "cloudphone-x_y_z_.pdf"},
      {"é€", "cloudphone-é€.pdf"},
  };
  for (const Case& c : cases) {
    const std::string name = invoicePdfName(pageInvoice({{"id", c.id}}), west);
    EXPECT_EQ(name, c.name) << c.id;
    // Checked apart from the expected text, because a slash would turn the name into a path to
    // another folder.
    EXPECT_EQ(name.find('/'), std::string::npos) << c.id;
  }
  EXPECT_EQ(plainNamePart(".hidden"), "_hidden") << "a name of its own never starts with a dot";
  // An empty part stays empty; the rule about leading dots adds nothing to it.
  EXPECT_EQ(plainNamePart(""), "");
}

TEST(InvoicePage, HeadingHelpAndPlayLineByKindStatusAndProvider) {
  struct Case {
    const char* what;
    json invoice;
    std::string heading;
    InvoiceHelp help;
    bool playLine;
  };
  // Only the kind decides the heading. A refund can be requested for a paid top-up that didn't
  // come through Play; all other cases offer to report a problem. The Play line needs a paid Play
  // top-up with nothing refunded yet, so 100 cents returned out of 900 is enough to remove it even
  // though the status is still paid.
  const std::vector<Case> cases = {
      {"paid card top-up", {{"kind", "topup"}, {"status", "paid"}, {"provider", "stripe"}}, "Receipt",
       InvoiceHelp::requestRefund, false},
      {"paid test top-up", {{"kind", "topup"}, {"status", "paid"}, {"provider", "dev"}}, "Receipt",
       InvoiceHelp::requestRefund, false},
      {"refunded card top-up", {{"kind", "topup"}, {"status", "refunded"}, {"provider", "stripe"}}, "Receipt",
       InvoiceHelp::reportProblem, false},
      {"open card top-up", {{"kind", "topup"}, {"status", "open"}, {"provider", "stripe"}}, "Receipt",
       InvoiceHelp::reportProblem, false},
      {"Play top-up", {{"kind", "topup"}, {"status", "paid"}, {"provider", "play"}}, "Receipt",
       InvoiceHelp::reportProblem, true},
      {"refunded Play top-up", {{"kind", "topup"}, {"status", "refunded"}, {"provider", "play"}}, "Receipt",
       InvoiceHelp::reportProblem, false},
      {"partly refunded Play top-up",
       {{"kind", "topup"}, {"status", "paid"}, {"provider", "play"}, {"amount_cents", 900},
        {"amount_refunded_cents", 100}},
       "Receipt", InvoiceHelp::reportProblem, false},
      {"Play purchase", {{"kind", "purchase"}, {"status", "paid"}, {"provider", "play"}}, "Invoice",
       InvoiceHelp::reportProblem, false},
      {"card purchase", {{"kind", "purchase"}, {"status", "paid"}, {"provider", "stripe"}}, "Invoice",
       InvoiceHelp::reportProblem, false},
      {"no kind", {{"status", "paid"}, {"provider", "stripe"}}, "Invoice", InvoiceHelp::reportProblem, false},
  };
  for (const Case& c : cases) {
    const api::ApiInvoice invoice = pageInvoice(c.invoice);
    EXPECT_EQ(invoiceHeading(invoice), c.heading) << c.what;
    EXPECT_EQ(invoiceHelpOf(invoice), c.help) << c.what;
    EXPECT_EQ(refundsThroughPlay(invoice), c.playLine) << c.what;
  }
}

TEST(InvoicePage, ContextNamesTheTopUpSourceOrTheTermPhoneAndPlan) {
  struct Case {
    json invoice;
    std::string context;
  };
  // A top-up names only its source, ignoring any plan, and shows "Card" once a brand is known,
  // where the paper would name the brand. Without a provider the source is "Balance". Other kinds
  // join term, phone and plan in that order and skip what is missing or empty; if nothing remains,
  // the line reads "Subscription".
  const std::vector<Case> cases = {
      {{{"kind", "topup"}, {"provider", "stripe"}, {"card_brand", "visa"}}, "Wallet load · Card"},
      {{{"kind", "topup"}, {"provider", "stripe"}}, "Wallet load · Stripe"},
      {{{"kind", "topup"}, {"provider", "play"}, {"plan", "pro"}}, "Wallet load · Google Play"},
      {{{"kind", "topup"}, {"provider", "msstore"}}, "Wallet load · Microsoft Store"},
      {{{"kind", "topup"}, {"provider", "dev"}}, "Wallet load · Test"},
      {{{"kind", "topup"}}, "Wallet load · Balance"},
      {{{"kind", "renewal"}, {"term", "quarter"}, {"device_name", "Work"}, {"plan", "pro"}}, "3 months · Work · Pro"},
      {{{"kind", "purchase"}, {"device_name", "Work"}, {"plan", "élite"}}, "Work · Élite"},
      {{{"kind", "upgrade"}, {"term", "year"}}, "1 year"},
      {{{"term", ""}, {"device_name", ""}, {"plan", ""}}, "Subscription"},
      {json::object(), "Subscription"},
  };
  for (const Case& c : cases) EXPECT_EQ(invoiceContextOf(pageInvoice(c.invoice)), c.context) << c.invoice.dump();
}

// Either sign is enough to mean PDFs aren't offered yet: the code "not_implemented" with any
// status, here 400, or status 501 with another code. A 404 is about this one invoice, so the
// service's own sentence is shown.
TEST(InvoicePage, ARefusedPdfSaysWhatTheServiceSaidUnlessItHasNoPdfs) {
  EXPECT_EQ(pdfRefusalText(api::ApiException("not_implemented", "Soon.", false, 400)), kPdfsNotYet);
  EXPECT_EQ(pdfRefusalText(api::ApiException("unknown", "Bad gateway.", false, 501)), kPdfsNotYet);
  EXPECT_EQ(pdfRefusalText(api::ApiException("not_found", "This invoice was not found.", false, 404)),
            "This invoice was not found.");
}

}  // namespace
}  // namespace zelvo::billing
