/*
 * Turns one invoice into the finished texts of a printed receipt or invoice. invoicePaperRows
 * drives the work: whether the kind is "topup" picks the title, the payment row and the label, and
 * small helpers fill the other parts without sharing any state. Amounts stay whole cents, with
 * sums that stop at the limits of 64 bits, until paperMoney writes them. Instants are shifted by
 * the clock's offset and then formatted as UTC, so the dates are those of the clock's zone.
 */
#include "core/billing/invoice_paper_rows.h"

#include <glib.h>

#include <chrono>
#include <limits>

#include "core/api/dto/wallet_views.h"
#include "core/state/wallet_rows.h"
#include "core/util/clock.h"
#include "core/util/fmt.h"
#include "core/util/invoice_label.h"
#include "core/util/local_time.h"

namespace zelvo::billing {
namespace {

constexpr const char* kMinus = "\u2212";

// Sums of amounts from the service stay in range whatever they hold.
std::int64_t sum(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (!__builtin_add_overflow(a, b, &result)) return result;
  // Two numbers can only overflow when they have the same sign, so the sign of b alone tells which
  // end was passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t negated(std::int64_t cents) {
  // The lowest 64-bit value has no positive counterpart, so the highest one stands in for it.
  return cents == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -cents;
}

// Case changes of service texts, by character rather than byte; text that is not UTF-8 is kept as it came.
std::string caseChanged(const std::string& text, gchar* (*change)(const gchar*, gssize)) {
  // With an explicit length GLib also rejects a text holding a zero byte, so the change below sees
  // the whole text or is not made.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* changed = change(text.data(), static_cast<gssize>(text.size()));
  // GLib hands back a newly allocated string, which is copied here before it is freed.
  std::string result(changed);
  g_free(changed);
  return result;
}

// The clock's local zone: the instant moved by the clock's offset, read as UTC.
Instant onLocalDial(Instant at, const Clock& clock) { return at + std::chrono::minutes(clock.utcOffsetMinutes(at)); }

std::string referenceOf(const api::ApiInvoice& invoice) {
  std::string number = invoice.number();
  if (!number.empty()) return number;
  // Only the id is read under the catch. A number of the wrong kind still throws out of this
  // function, while an unusable id merely leaves the reference empty.
  try {
    return invoice.id();
  } catch (const api::JsonTypeError&) {
    return {};  // neither a number nor an id: the header leaves the line empty
  }
}

// Compares exact lower-case words, so it needs the status as the service sent it. An empty or
// unknown status gets the ordinary ink.
PaperInk statusInkOf(const std::string& status) {
  if (status == "paid" || status == "refunded") return PaperInk::paid;
  if (status == "failed") return PaperInk::failed;
  return PaperInk::ink;
}

std::optional<PaperService> serviceOf(const api::ApiInvoice& invoice, const Clock& clock) {
  std::string phone = invoice.deviceName();
  // A plan without a phone is still a service, and so is a phone without a plan; only when both
  // are empty is the block left out.
  if (phone.empty() && invoice.plan().empty()) return std::nullopt;
  PaperService service{.phoneName = std::move(phone), .description = paperDescription(invoice)};
  const auto start = invoice.periodStart();
  const auto end = invoice.periodEnd();
  if (start && end) {
    const TimeZone utc = TimeZone::utc();
    // Each end is shifted by the offset valid at its own instant, so a clock change within the
    // period moves neither date. With an offset of 120 minutes, 23:30 UTC on Mar 6 becomes 01:30
    // and prints as Mar 7.
    service.period =
        Fmt::date(onLocalDial(*start, clock), utc) + " \u2013 " + Fmt::dateLong(onLocalDial(*end, clock), utc);
  }
  return service;
}

std::string paidWith(const api::ApiInvoice& invoice) {
  if (invoice.viaPlay()) return "Google Play";
  // The card's brand and digits are printed only for this provider, and only when the invoice
  // names a card; other payments get the general source text.
  if (invoice.provider() == "stripe" && invoice.namesCard()) return paperCardText(invoice);
  return topUpSource(invoice.provider(), invoice.namesCard());
}

// The invoice's amount is the price after the discount. With 999 cents and a discount of 300 the
// rows are Subtotal $12.99, Discount −$3.00, Total $9.99 and, unless it is a top-up, Paid from
// balance −$9.99.
std::vector<PaperTotal> totalsOf(const api::ApiInvoice& invoice, bool topUp) {
  const std::int64_t amount = invoice.amountCents();
  const std::int64_t discount = invoice.discountCents();
  std::vector<PaperTotal> totals;
  if (discount > 0) {
    totals.push_back({"Subtotal", paperMoney(sum(amount, discount))});
    const std::string code = invoice.couponCode();
    totals.push_back({code.empty() ? "Discount" : "Discount (" + code + ")", paperMoney(negated(discount))});
  }
  totals.push_back({"Total", paperMoney(amount), true});
  if (topUp) {
    totals.push_back({"Paid with", paidWith(invoice)});
  } else if (amount > 0) {
    totals.push_back({"Paid from balance", paperMoney(negated(amount))});
  }
  // A partial refund of 400 on 999 adds Refunded −$4.00 and Net paid $5.99.
  if (const std::int64_t refunded = refundedCents(invoice); refunded > 0) {
    totals.push_back({"Refunded", paperMoney(negated(refunded))});
    totals.push_back({"Net paid", paperMoney(sum(amount, negated(refunded))), true});
  }
  return totals;
}

}  // namespace

theme::Color paperColor(PaperInk ink) {
  switch (ink) {
    case PaperInk::ink:
      return theme::Color::fromArgb(0xFF1B1D17);
    case PaperInk::muted:
      return theme::Color::fromArgb(0xFF6B6E63);
    case PaperInk::rule:
      return theme::Color::fromArgb(0xFFCFCCC2);
    case PaperInk::paid:
      return theme::Color::fromArgb(0xFF2E6B2F);
    case PaperInk::failed:
      return theme::Color::fromArgb(0xFFB3261E);
  }
  return theme::Color::fromArgb(0xFF1B1D17);
}

std::string paperMoney(std::int64_t cents) {
  // Erasing one byte at index 1 relies on the "$" being a single byte with the "-" directly after
  // it.
  if (cents >= 0) return Fmt::priceCents(cents);
  // Fmt writes "$-3.00"; the paper puts its minus sign before the "$", over the same digits.
  return kMinus + Fmt::priceCents(cents).erase(1, 1);
}

std::string paperBrand(const std::string& brand) {
  // Lower-casing first lets "VISA" and "Visa" meet the same comparison and prepares the last
  // return, where "UNIONPAY" has become "unionpay" before its first letter is raised.
  const std::string lower = caseChanged(brand, g_utf8_strdown);
  if (lower == "amex" || lower == "american_express") return "American Express";
  if (lower == "mastercard") return "Mastercard";
  if (lower == "visa") return "Visa";
  if (lower == "discover") return "Discover";
  if (lower.empty()) return "Card";
  return withCapitalFirst(lower);
}

std::string paperCardText(const api::ApiInvoice& invoice) {
  const std::string last4 = invoice.cardLast4();
  const std::string brand = paperBrand(invoice.cardBrand());
  return last4.empty() ? brand : brand + " \u2022\u2022 " + last4;
}

std::string paperDescription(const api::ApiInvoice& invoice) {
  if (invoice.kind() == "topup") return invoice.viaPlay() ? "Wallet load (Google Play)" : "Wallet load";
  return planTermTitle(invoice.plan(), invoice.term(), "Zelvo Cloud service");
}

std::int64_t refundedCents(const api::ApiInvoice& invoice) {
  // An explicit refunded amount wins over the status, so a partial refund is not taken for a whole
  // one.
  if (const std::int64_t refunded = invoice.amountRefundedCents(); refunded >= 1) return refunded;
  if (invoice.status() == "refunded") return invoice.amountCents();
  return 0;
}

std::string longLocalDate(Instant at, const Clock& clock) {
  return Fmt::dateLong(onLocalDial(at, clock), TimeZone::utc());
}

InvoicePaperRows invoicePaperRows(const api::ApiInvoice& invoice, const std::string& billedTo, const Clock& clock) {
  const bool topUp = invoice.kind() == "topup";
  InvoicePaperRows rows;
  rows.title = topUp ? "RECEIPT" : "INVOICE";
  rows.reference = referenceOf(invoice);
  if (const auto at = invoice.at()) rows.date = longLocalDate(*at, clock);
  const std::string status = invoice.status();
  rows.status = caseChanged(status, g_utf8_strup);
  // Takes the untouched status, since the capitals made above would match none of the words
  // statusInkOf knows.
  rows.statusInk = statusInkOf(status);
  rows.billedTo = billedTo.empty() ? "Your account" : billedTo;
  rows.service = serviceOf(invoice, clock);
  rows.description = paperDescription(invoice);
  // Adds the discount back, so this line agrees with the Subtotal row: 999 and 300 give $12.99.
  rows.lineAmount = paperMoney(sum(invoice.amountCents(), invoice.discountCents()));
  rows.totals = totalsOf(invoice, topUp);
  rows.closing = "Thank you. This document is your receipt.";
  // The header's reference, so an invoice without a number is still named by what the paper shows.
  rows.accessibleLabel =
      std::string(topUp ? "Receipt" : "Invoice") + " " + rows.reference + ", " + paperMoney(invoice.amountCents());
  return rows;
}

}  // namespace zelvo::billing
