#include "core/models/invoice_facts.h"

namespace zelvo::models {
namespace {

// The shown label of a billing term id; empty when the invoice names none.
std::string termLabelOf(const std::string& term) {
  if (term.empty()) return {};
  return {};  // TODO(records): BillingTerm::fromApiId(term).label() once billing terms are on main
}

}  // namespace

InvoiceFacts invoiceFactsOf(const api::ApiInvoice& invoice) {
  return {invoice.number(),   invoice.kind(), invoice.amountCents(), invoice.provider(),
          invoice.plan(),     termLabelOf(invoice.term()), invoice.at(), invoice.namesCard()};
}

}  // namespace zelvo::models
