/*
 * Turns the service's wallet entries and invoices into the rows the wallet shows. walletRowsOf
 * drops entries with a zero amount and passes the rest to walletEntryOf, which gives a phone line
 * a title from its plan and term, and any other entry the service's own title or, failing that,
 * one from walletTitle. walletRowsFromInvoices builds the same row type from invoices, but sets
 * the sign of the amount itself and sorts the result. No state is kept between calls, and the
 * caller passes in the current time.
 */
#include "core/state/wallet_rows.h"

#include <algorithm>

#include "core/models/billing_term.h"
#include "core/util/invoice_label.h"

namespace zelvo {
namespace {

// Both conditions count: a purchase without a plan is not a phone line, and walletEntryOf then
// titles it like any other entry.
bool isPhoneLine(const api::ApiWalletEntry& entry) {
  const std::string kind = entry.kind();
  return (kind == "purchase" || kind == "renewal" || kind == "upgrade") && !entry.plan().empty();
}

// The separator goes only between two parts that are not empty: "Pro" on an empty line gives
// "Pro", and "3 months" after it gives "Pro · 3 months".
void joinPart(std::string& line, std::string_view part) {
  if (part.empty()) return;
  if (!line.empty()) line += " · ";
  line += part;
}

}  // namespace

std::string planTermTitle(std::string_view plan, std::string_view term, std::string_view fallback) {
  std::string title;
  joinPart(title, withCapitalFirst(std::string(plan)));
  if (!term.empty()) joinPart(title, models::BillingTerm::fromApiId(term).label());
  return title.empty() ? std::string(fallback) : title;
}

std::string walletTitle(const api::ApiWalletEntry& entry) {
  const std::string kind = entry.kind();
  if (kind == "topup") return "Wallet loaded";
  if (kind == "refund") return "Refund";
  if (kind == "topup_refund") return "Top-up refunded";
  if (kind == "adjustment") return "Adjustment";
  if (kind == "upgrade") return planTermTitle(entry.plan(), entry.term(), "Upgrade");
  if (kind == "renewal") return planTermTitle(entry.plan(), entry.term(), "Renewal");
  // Every kind not listed above, purchases included, ends here. The sign matters only without plan
  // and term: -500 or 0 gives "Paid from balance", 500 gives "Wallet loaded".
  return planTermTitle(entry.plan(), entry.term(), entry.amountCents() < 1 ? "Paid from balance" : "Wallet loaded");
}

models::WalletEntry walletEntryOf(const api::ApiWalletEntry& entry, Instant now) {
  models::WalletEntry row;
  row.id = entry.id();
  row.amountCents = entry.amountCents();
  row.at = entry.createdAt().value_or(now);
  row.kind = entry.kind();
  row.invoiceId = entry.invoiceId();
  if (isPhoneLine(entry)) {
    row.title = planTermTitle(entry.plan(), entry.term(), entry.title());
    joinPart(row.detail, entry.deviceName());
    // With a device name the detail reads "name · Renewal", without one just "Renewal". A purchase
    // adds no word.
    if (row.kind == "renewal") joinPart(row.detail, "Renewal");
    if (row.kind == "upgrade") joinPart(row.detail, "Upgrade");
  } else {
    const std::string title = entry.title();
    row.title = title.empty() ? walletTitle(entry) : title;
    const std::string detail = entry.detail();
    row.detail = detail.empty() ? entry.deviceName() : detail;
  }
  return row;
}

std::vector<models::WalletEntry> walletRowsOf(const std::vector<api::ApiWalletEntry>& entries, Instant now) {
  std::vector<models::WalletEntry> rows;
  for (const api::ApiWalletEntry& entry : entries) {
    if (entry.amountCents() != 0) rows.push_back(walletEntryOf(entry, now));
  }
  return rows;
}

std::vector<models::WalletEntry> walletRowsFromInvoices(const std::vector<api::ApiInvoice>& invoices, Instant now) {
  std::vector<models::WalletEntry> rows;
  for (const api::ApiInvoice& invoice : invoices) {
    models::WalletEntry row;
    row.id = invoice.id();
    row.at = invoice.at().value_or(now);
    const std::int64_t amount = invoice.amountCents();
    if (invoice.kind() == "topup") {
      if (invoice.status() != "paid" || amount == 0) continue;
      // A top-up is money in whichever sign the invoice carries: -500 and 500 both become 500.
      row.amountCents = amount < 0 ? -amount : amount;
      row.title = "Wallet loaded";
      const std::string provider = invoice.provider();
      if (provider == "play" || provider == "stripe") row.detail = topUpSource(provider, invoice.namesCard());
      row.kind = "topup";
      row.invoiceId = invoice.id();
    } else {
      if (amount < 1) continue;
      // A charge of 1200 is shown as -1200, as money out.
      row.amountCents = -amount;
      row.title = planTermTitle(invoice.plan(), invoice.term(), "Phone");
      row.detail = invoice.deviceName();
    }
    rows.push_back(std::move(row));
  }
  // Invoices with equal times keep the service's order. One without a time was given `now`, so it
  // comes before those dated earlier.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const models::WalletEntry& a, const models::WalletEntry& b) { return a.at > b.at; });
  return rows;
}

}  // namespace zelvo
