/*
 * Works out the words and choices of a new support conversation: its subject, the charges it can
 * name and the sentence shown when sending is refused. The private helpers walk UTF-8 text one
 * character at a time through GLib but measure it in UTF-16 units. They return views into the
 * caller's bytes, so the public functions copy the result into a std::string before handing it
 * out. No state is kept between calls, so their order does not matter.
 */
#include "core/support/new_ticket_rules.h"

#include <glib.h>

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/util/fmt.h"

namespace zelvo {
namespace {

// U+FEFF is named separately because Unicode does not class it as a space, so g_unichar_isspace
// alone would leave it at the edge of the text.
bool isBlank(gunichar c) { return g_unichar_isspace(c) || c == 0xFEFF; }

// The text without leading and trailing blanks (of any script); invalid bytes are left as they are.
std::string_view trimmed(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end) {
    const gunichar c = g_utf8_get_char_validated(begin, end - begin);
    // GLib answers (gunichar)-1 for an invalid sequence and -2 for one cut short, the two values
    // this test catches. Stopping there keeps the broken bytes and means g_utf8_next_char steps
    // only over whole characters, so it cannot run past the end.
    if (c >= 0xFFFFFFFE || !isBlank(c)) break;
    begin = g_utf8_next_char(begin);
  }
  // A text of blanks alone has already brought begin up to end, so this loop is skipped and the
  // view is empty.
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last) break;
    const gunichar c = g_utf8_get_char_validated(last, end - last);
    if (c >= 0xFFFFFFFE || !isBlank(c)) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

// UTF-16 writes a character from U+10000 up as a surrogate pair, hence two units.
std::size_t unitsOf(gunichar c) { return c >= 0x10000 ? 2 : 1; }

// The length of `text` in UTF-16 units (a stray byte counts as one).
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c >= 0xFFFFFFFE) {
      ++units;
      ++at;
      continue;
    }
    units += unitsOf(c);
    at = g_utf8_next_char(at);
  }
  return units;
}

// The longest start of `text` within `limit` UTF-16 units, ending between characters.
std::string_view utf16Prefix(std::string_view text, std::size_t limit) {
  std::size_t units = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    const bool stray = c >= 0xFFFFFFFE;
    const std::size_t width = stray ? 1 : unitsOf(c);
    // Tested before the step, so a pair that does not fit stays out whole: with a limit of 77 and
    // 76 units used, a two-unit character ends the prefix at 76.
    if (units + width > limit) break;
    units += width;
    at = stray ? at + 1 : g_utf8_next_char(at);
  }
  return {text.data(), static_cast<std::size_t>(at - text.data())};
}

}  // namespace

std::string supportSubjectFor(std::string_view subject, std::string_view body) {
  const std::string_view given = trimmed(subject);
  // A subject that is not blank wins without a look at the body. Its cut at 200 units adds no
  // dots, unlike the cut of a body line.
  if (!given.empty()) return std::string(utf16Prefix(given, 200));
  std::size_t start = 0;
  // With <= an empty body still gets one pass, over an empty line, which substr allows at start ==
  // size(). On the last line find gives npos, min brings it down to size(), and start then becomes
  // size() + 1, which ends the loop.
  while (start <= body.size()) {
    const std::size_t stop = std::min(body.find('\n', start), body.size());
    const std::string_view line = trimmed(body.substr(start, stop - start));
    if (!line.empty()) {
      if (utf16Length(line) <= 80) return std::string(line);
      // 77 units and three dots stay within the 80 that a whole line may have. The second trim
      // drops a blank the cut may have left at the end, so the dots follow a word directly.
      return std::string(trimmed(utf16Prefix(line, 77))) + "...";
    }
    start = stop + 1;
  }
  // Reached when both the subject and the body are blank; the caller then gets an empty subject.
  return {};
}

std::vector<api::ApiInvoice> choosableInvoices(const std::vector<api::ApiInvoice>& invoices,
                                               models::SupportCategory category) {
  std::vector<api::ApiInvoice> chosen;
  for (const api::ApiInvoice& invoice : invoices) {
    // The category is tested first, so isRefundableTopUp() is asked only for a refund.
    if (category != models::SupportCategory::refund || invoice.isRefundableTopUp()) chosen.push_back(invoice);
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const api::ApiInvoice& a, const api::ApiInvoice& b) {
    const auto atA = a.at();
    const auto atB = b.at();
    return atA && atB && *atA > *atB;
  });
  return chosen;
}

std::string supportSendFailure(const api::ApiException& error, std::optional<AttachmentKind> held) {
  // With nothing held this is false too, so the attachment sentences then speak of an image.
  const bool document = held == AttachmentKind::document;
  if (error.isRateLimited()) return "Wait a moment before sending another one.";
  if (error.isUnsupportedAttachment()) {
    return document ? "That file is in a format we cannot take. Attach a PDF, Word, Excel, CSV, text or ZIP file."
                    : "That image is in a format we cannot take. Choose a PNG or JPEG.";
  }
  if (error.isAttachmentTooLarge()) {
    // A refusal for size has two wordings: the one with the limit in MB for too many bytes, the
    // one without a number for the rest.
    if (error.attachmentTooManyBytes()) {
      return document ? "That file is over 9 MB. Pick a smaller one." : "That image is over 8 MB. Pick a smaller one.";
    }
    return document ? "That file is too big to process. Pick a smaller one."
                    : "That image is too big to process. Pick a smaller one.";
  }
  if (error.isRouteMissing()) return "This server does not take support conversations yet.";
  // No case above matched, so the exception's own message is shown.
  return error.message();
}

std::string trimmedText(std::string_view text) { return std::string(trimmed(text)); }

bool namesCharge(models::SupportCategory category) {
  return category == models::SupportCategory::billing || category == models::SupportCategory::refund;
}

bool namesPhone(models::SupportCategory category) {
  return category == models::SupportCategory::device || category == models::SupportCategory::streaming;
}

}  // namespace zelvo

namespace zelvo {

std::string topUpRefundSubject(std::int64_t cents, const std::optional<std::string>& longDate) {
  std::string subject = "Refund request: wallet top-up " + Fmt::priceCents(cents);
  // A missing date and an empty one both end the subject after the amount.
  if (longDate && !longDate->empty()) subject += " on " + *longDate;
  return subject;
}

std::string invoiceProblemSubject(std::string_view label) { return "About " + std::string(label); }

}  // namespace zelvo
