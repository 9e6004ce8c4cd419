#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/models/support_records.h"
#include "core/support/attachment_facts.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo {

// The subject a new conversation is sent with: the given subject trimmed, cut to 200 UTF-16 units; else the first
// line of the body that is not blank, trimmed, whole up to 80 units, else its first 77 units without trailing blanks
// and "...". A cut never splits a character outside the basic plane: it stops one unit short instead.
std::string supportSubjectFor(std::string_view subject, std::string_view body);

// The charges a conversation of `category` can name, newest first (those without a time keep their order): all of
// them, or for a refund only the top-ups that can be refunded.
std::vector<api::ApiInvoice> choosableInvoices(const std::vector<api::ApiInvoice>& invoices,
                                               models::SupportCategory category);

// What a refused conversation says under the message field. Attachment refusals speak of the kind of file held: a
// document has its own formats and a 9 MB limit.
std::string supportSendFailure(const api::ApiException& error, std::optional<AttachmentKind> held);

// The text without leading and trailing blanks of any script.
std::string trimmedText(std::string_view text);

// A wallet top-up's refund request: "Refund request: wallet top-up $20.00", then " on " and the long date of the
// top-up when it has one; the first line leaves the person's own words two lines below.
std::string topUpRefundSubject(std::int64_t cents, const std::optional<std::string>& longDate);
inline constexpr std::string_view kTopUpRefundFirstLine =
    "Please refund this top-up to the card I paid with. I have not spent it.\n\n";
// A problem with a charge: "About " and the charge's one-line label.
std::string invoiceProblemSubject(std::string_view label);
// The note under a screenshot of the phone sent with a streaming problem.
inline constexpr std::string_view kStreamingScreenshotNote = "What I'm seeing";

// The category picks a charge or a phone.
bool namesCharge(models::SupportCategory category);
bool namesPhone(models::SupportCategory category);

}  // namespace zelvo
