#pragma once

#include <cstdint>
#include <string>

#include "core/util/time.h"

namespace zelvo::models {

// One line of the wallet's activity as the app shows it: from the service's activity, or built from invoices.
struct WalletEntry {
  std::string id;  // the activity line's or the invoice's
  std::int64_t amountCents = 0;  // money in positive, money out negative
  Instant at;                    // the time of reading when the service gave none
  std::string kind;              // "topup" for a wallet load; empty for a charge built from an invoice
  std::string invoiceId;         // empty when none
  std::string title;
  std::string detail;

  bool operator==(const WalletEntry&) const = default;
};

}  // namespace zelvo::models
