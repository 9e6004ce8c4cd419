#pragma once

#include <string>
#include <string_view>

namespace zelvo {
class Clock;
}
namespace zelvo::api {
class ApiException;
class ApiInvoice;
}

namespace zelvo::billing {

// The texts and choices of one invoice's page and of saving its PDF.

inline constexpr std::string_view kSaveInvoiceTitle = "Save invoice";
inline constexpr std::string_view kInvoiceSaved = "Invoice saved";
inline constexpr std::string_view kInvoiceNotSaved = "Invoice not saved";
inline constexpr std::string_view kPdfsNotYet = "Invoice PDFs aren't available yet";
inline constexpr std::string_view kRefundNote =
    "Refunds go back to the way you paid, as long as the balance is still unspent.";
inline constexpr std::string_view kPlayRefundLine =
    "Paid through Google Play: ask for a refund from your Google Play order history.";
inline constexpr std::string_view kInvoiceGone = "This invoice is no longer available.";

// "Receipt" for a wallet top-up, else "Invoice".
std::string invoiceHeading(const api::ApiInvoice& invoice);

// What the page's second button asks support for.
enum class InvoiceHelp { requestRefund, reportProblem };
InvoiceHelp invoiceHelpOf(const api::ApiInvoice& invoice);

// A Google Play top-up that was not refunded: its refund is asked for in Google Play.
bool refundsThroughPlay(const api::ApiInvoice& invoice);

// The invoice's one-line label, the subject of a conversation about it.
std::string invoiceContextOf(const api::ApiInvoice& invoice);

// The name the save dialog offers: "cloudphone-mar-5-2025.pdf" from the long local date, or "cloudphone-" and the
// id without a date.
std::string invoicePdfName(const api::ApiInvoice& invoice, const Clock& clock);

// `text` fit to stand inside one plain file name: path separators and control characters become "_", and so does a
// leading dot.
std::string plainNamePart(std::string_view text);

// What a refused PDF download says.
std::string pdfRefusalText(const api::ApiException& refusal);

}  // namespace zelvo::billing
