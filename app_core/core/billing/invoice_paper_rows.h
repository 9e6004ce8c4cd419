#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/color.h"
#include "core/util/time.h"

namespace zelvo {
class Clock;
}
namespace zelvo::api {
class ApiInvoice;
}

namespace zelvo::billing {

// What one invoice or receipt says on paper, as texts in the order they are laid out. The paper keeps its own
// printed look in every palette, so its colours are fixed here rather than taken from the theme.

enum class PaperInk { ink, muted, rule, paid, failed };

// The paper's fixed colours.
theme::Color paperColor(PaperInk ink);
constexpr theme::Color kPaperGround = theme::Color::fromArgb(0xFFFAF8F2);

struct PaperService {
  std::string phoneName;  // empty when the invoice names no phone
  std::string description;
  std::string period;  // "Mar 7 – Apr 7, 2026"; empty unless both ends are known

  bool operator==(const PaperService&) const = default;
};

struct PaperTotal {
  std::string label;
  std::string value;
  bool strong = false;  // the total and the net paid

  bool operator==(const PaperTotal&) const = default;
};

struct InvoicePaperRows {
  std::string title;      // "RECEIPT" or "INVOICE"
  std::string reference;  // the number, else the id
  std::string date;       // the long date; empty without an instant
  std::string status;     // in capitals; empty without a status
  PaperInk statusInk = PaperInk::ink;
  std::string billedTo;                 // the e-mail address, else "Your account"
  std::optional<PaperService> service;  // when the invoice names a phone or a plan
  std::string description;
  std::string lineAmount;  // the price before any discount
  std::vector<PaperTotal> totals;
  std::string closing;
  std::string accessibleLabel;  // "Invoice A-17, $9.99"
};

// The long date of `at` in the local zone of `clock` ("Mar 5, 2025").
std::string longLocalDate(Instant at, const Clock& clock);

// The paper of `invoice`, billed to `billedTo` (may be empty); instants in the local zone of `clock`. A field of the
// wrong kind throws `api::JsonTypeError`, as the invoice's own getters do.
InvoicePaperRows invoicePaperRows(const api::ApiInvoice& invoice, const std::string& billedTo, const Clock& clock);

// "$12.99"; a negative amount as "−$3.00" with the minus sign U+2212.
std::string paperMoney(std::int64_t cents);
// The card network's shown name: "American Express", "Mastercard", "Visa", "Discover", "Card" for none, else the
// brand lower-cased with its first character in capitals ("Unionpay").
std::string paperBrand(const std::string& brand);
// "Visa •• 4242", or the brand alone without the last four digits.
std::string paperCardText(const api::ApiInvoice& invoice);
// "Wallet load", "Wallet load (Google Play)", "Pro · 1 month", or "Zelvo Cloud service" when nothing is named.
std::string paperDescription(const api::ApiInvoice& invoice);
// What was paid back: the refunded amount when given, the whole amount of a refunded invoice, else 0.
std::int64_t refundedCents(const api::ApiInvoice& invoice);

}  // namespace zelvo::billing
