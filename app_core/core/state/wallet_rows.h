#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/models/wallet_entry.h"
#include "core/util/time.h"

namespace zelvo {

// "Pro · 3 months": the plan id with a capital first letter and the term's name, each when given; `fallback` when
// neither is.
std::string planTermTitle(std::string_view plan, std::string_view term, std::string_view fallback);

// The title of an activity line that names no phone, by its kind.
std::string walletTitle(const api::ApiWalletEntry& entry);

// One activity line as the wallet shows it; `now` stands in for a missing time.
models::WalletEntry walletEntryOf(const api::ApiWalletEntry& entry, Instant now);

// The activity lines of a service answer: entries that moved no money are left out; the service's order is kept.
std::vector<models::WalletEntry> walletRowsOf(const std::vector<api::ApiWalletEntry>& entries, Instant now);

// Activity made from invoices where the service has no activity: paid top-ups as money in, charges as money out,
// newest first. Unpaid top-ups and zero amounts give no row.
std::vector<models::WalletEntry> walletRowsFromInvoices(const std::vector<api::ApiInvoice>& invoices, Instant now);

}  // namespace zelvo
