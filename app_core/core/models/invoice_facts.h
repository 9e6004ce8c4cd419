#pragma once

#include "core/api/dto/wallet_views.h"
#include "core/util/invoice_label.h"

namespace zelvo::models {

// What an invoice's one-line label is made of, read from the invoice.
InvoiceFacts invoiceFactsOf(const api::ApiInvoice& invoice);

}  // namespace zelvo::models
