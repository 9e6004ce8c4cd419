#include "core/models/invoice_facts.h"

#include "core/models/billing_term.h"

namespace zelvo::models {
namespace {

// The shown label of a billing term id; empty when the invoice names none.
std::string termLabelOf(const std::string& term) {
  if (term.empty()) return {};
  return std::string(BillingTerm::fromApiId(term).label());
}

}  // namespace

InvoiceFacts invoiceFactsOf(const api::ApiInvoice& invoice) {
  return {invoice.number(),   invoice.kind(), invoice.amountCents(),       invoice.provider(),
          invoice.plan(),     termLabelOf(invoice.term()), invoice.at(), invoice.namesCard(),
          invoice.deviceName()};
}

}  // namespace zelvo::models
