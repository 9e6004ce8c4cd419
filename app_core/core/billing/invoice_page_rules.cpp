/*
 * Derives an invoice page's wording, its help choice and the PDF's file name from the invoice, and
 * the text for a refused download. Nothing is stored between calls.
 */
#include "core/billing/invoice_page_rules.h"

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/api/dto/wallet_views.h"
#include "core/billing/invoice_paper_rows.h"
#include "core/models/invoice_facts.h"
#include "core/util/ascii_text.h"

namespace zelvo::billing {

std::string invoiceHeading(const api::ApiInvoice& invoice) { return invoice.kind() == "topup" ? "Receipt" : "Invoice"; }

InvoiceHelp invoiceHelpOf(const api::ApiInvoice& invoice) {
  return invoice.isRefundableTopUp() ? InvoiceHelp::requestRefund : InvoiceHelp::reportProblem;
}

bool refundsThroughPlay(const api::ApiInvoice& invoice) {
  // Any refunded amount counts, so a partly refunded top-up no longer points to Google Play.
  const bool refunded = invoice.status() == "refunded" || invoice.amountRefundedCents() > 0;
  return invoice.kind() == "topup" && invoice.viaPlay() && !refunded;
}

std::string invoiceContextOf(const api::ApiInvoice& invoice) { return invoiceContext(models::invoiceFactsOf(invoice)); }

std::string invoicePdfName(const api::ApiInvoice& invoice, const Clock& clock) {
  if (const auto at = invoice.at()) {
    std::string date = asciiLower(longLocalDate(*at, clock));
    // Commas go before blanks become hyphens: "mar 5, 2025" turns into "mar 5 2025", then
    // "mar-5-2025". The other order would leave "mar-5,-2025".
    std::erase(date, ',');
    std::replace(date.begin(), date.end(), ' ', '-');
    return "cloudphone-" + date + ".pdf";
  }
  return "cloudphone-" + plainNamePart(invoice.id()) + ".pdf";
}

std::string plainNamePart(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    // Where char is signed, bytes of non-ASCII letters are negative and would pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  // Runs after the separators are replaced: "../x" becomes ".._x", then "_._x".
  if (!name.empty() && name.front() == '.') name.front() = '_';
  return name;
}

std::string pdfRefusalText(const api::ApiException& refusal) {
  return refusal.isNotImplemented() ? std::string(kPdfsNotYet) : refusal.message();
}

}  // namespace zelvo::billing
