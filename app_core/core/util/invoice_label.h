#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo {

// What the one-line label of an invoice is made of, as read from the service's invoice object.
struct InvoiceFacts {
  std::string number;
  std::string kind = "purchase";
  std::int64_t amountCents = 0;
  std::string provider;
  std::string plan;
  std::string termLabel;  // label of the billing term the invoice names; empty when it names none
  std::optional<Instant> at;
  bool namesCard = false;  // the invoice carries a card brand or last four digits
  std::string deviceName;
};

// How a wallet top-up was paid: "Google Play", "Microsoft Store", "Card" or "Stripe", "Test", else "Balance".
std::string topUpSource(std::string_view provider, bool namesCard);

// "A-17 · Wallet load · Card · $25.00 on Mar 7", "Pro · 1 month · $9.99", "Subscription · $9.99".
std::string invoiceLabel(const InvoiceFacts& invoice, const TimeZone& zone = TimeZone::local());

// What an invoice is about in a few words, the subject of a conversation about it: "Wallet load · Card" for a
// top-up, else its term, phone and plan ("1 month · Work · Pro"), or "Subscription" when it names none of them.
std::string invoiceContext(const InvoiceFacts& invoice);

// `text` with its first character in upper case (any script); invalid UTF-8 comes back unchanged.
std::string withCapitalFirst(const std::string& text);

}  // namespace zelvo
