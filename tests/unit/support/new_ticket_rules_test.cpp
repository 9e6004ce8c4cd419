/*
 * Checks the texts and choices around a new support ticket: the subject derived from what was
 * typed, the message shown when sending fails, the invoices offered for a category, and the
 * subjects filled in for a top-up or an invoice. Each rule is called directly with plain values,
 * and the errors and invoices it needs are built in memory, so no request is made.
 */
#include "core/support/new_ticket_rules.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "core/api/api_exception.h"

namespace zelvo {
namespace {

using models::SupportCategory;

// Repeats a whole piece, which a character of several bytes such as kFace needs; std::string(n, c)
// can repeat only a single byte.
std::string repeatedText(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kFace = "\U0001F600";  // two UTF-16 units

// A given subject is cut at 200 units with no ellipsis. A line taken from the body may have 80; a
// longer one keeps at most 77, so that with the three dots it is 80 again. Blanks at the cut go
// first: 70 letters and 7 spaces fill the 77 units, and 70 letters plus the dots remain. With 76
// letters before a face, the face would need units 77 and 78, so it is dropped whole.
TEST(SupportSubject, GivenSubjectElseTheFirstLineCutInUtf16UnitsBetweenCharacters) {
  const struct {
    const char* name;
    std::string subject;
    std::string body;
    std::string sent;
  } cases[] = {
      {"the subject given, trimmed", "  Refund for #12 ", "Body", "Refund for #12"},
      {"a long subject cut to 200", std::string(250, 's'), "Body", std::string(200, 's')},
      {"a blank subject falls back to the body", " \t ", "Body", "Body"},
      {"the first line that is not blank", "", "\n  \n   My phone froze  \nmore text", "My phone froze"},
      {"80 units whole", "", std::string(80, 'a'), std::string(80, 'a')},
      {"81 units cut to 77 and an ellipsis", "", std::string(81, 'a'), std::string(77, 'a') + "..."},
      {"trailing blanks before the ellipsis go", "", std::string(70, 'a') + "       " + std::string(10, 'b'),
       std::string(70, 'a') + "..."},
      // A character outside the basic plane counts two units and is never split.
      {"a face ending exactly at 77", "", std::string(75, 'a') + kFace + "tail of the line",
       std::string(75, 'a') + kFace + "..."},
      {"a face across the 77th unit", "", std::string(76, 'a') + kFace + "tail of the line",
       std::string(76, 'a') + "..."},
      {"faces alone: 40 of them are 80 units", "", repeatedText(kFace, 40), repeatedText(kFace, 40)},
      {"41 faces are 82 units: 38 fit in 77", "", repeatedText(kFace, 41), repeatedText(kFace, 38) + "..."},
      {"a face across the 200th unit of a subject", std::string(199, 's') + kFace, "", std::string(199, 's')},
      {"non-breaking and ideographic spaces trim too", "", "\u00a0\u3000Hello\u00a0", "Hello"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const std::string sent = supportSubjectFor(one.subject, one.body);
    EXPECT_EQ(sent, one.sent);
    // The limits count UTF-16 units but the text is UTF-8, so a cut at a wrong byte would leave
    // half a character, which this catches.
    EXPECT_TRUE(g_utf8_validate(sent.data(), static_cast<gssize>(sent.size()), nullptr));
  }
}

// Either the code rate_limited or the status 429 is enough for the waiting text, whatever file is
// held. For attachment_too_large the status decides: 413 names the size limit, 422 says the file
// is too big to process. With no file held, the image wording is used. A 404 gets the text about
// the server only under the code unknown; under not_found the service's own message is shown.
TEST(SupportSendFailure, AttachmentRefusalsSpeakOfTheKindOfFileHeld) {
  // The default message appears in no expected text, so a case that passed it through by mistake
  // would fail.
  const auto error = [](std::string code, int status, std::string message = "From the service.") {
    return api::ApiException(std::move(code), std::move(message), false, status);
  };
  const std::optional<AttachmentKind> picture = AttachmentKind::picture;
  const std::optional<AttachmentKind> document = AttachmentKind::document;
  const struct {
    api::ApiException error;
    std::optional<AttachmentKind> held;
    std::string text;
  } cases[] = {
      {error("rate_limited", 400), document, "Wait a moment before sending another one."},
      {error("unknown", 429), picture, "Wait a moment before sending another one."},
      {error("unsupported_attachment", 415), picture, "That image is in a format we cannot take. Choose a PNG or JPEG."},
      {error("unsupported_attachment", 415), document,
       "That file is in a format we cannot take. Attach a PDF, Word, Excel, CSV, text or ZIP file."},
      {error("attachment_too_large", 413), picture, "That image is over 8 MB. Pick a smaller one."},
      {error("attachment_too_large", 413), document, "That file is over 9 MB. Pick a smaller one."},
      {error("attachment_too_large", 422), picture, "That image is too big to process. Pick a smaller one."},
      {error("attachment_too_large", 422), document, "That file is too big to process. Pick a smaller one."},
      {error("attachment_too_large", 413), std::nullopt, "That image is over 8 MB. Pick a smaller one."},
      {error("unknown", 404), std::nullopt, "This server does not take support conversations yet."},
      {error("not_found", 404, "No such thing."), std::nullopt, "No such thing."},
      {error("server_error", 500, "Broken."), picture, "Broken."},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.error.code() + " " + std::to_string(one.error.status()));
    EXPECT_EQ(supportSendFailure(one.error, one.held), one.text);
  }
}

TEST(ChoosableInvoices, NewestFirstAndOnlyRefundableTopUpsForARefund) {
  const auto invoice = [](const char* id, const char* at, const char* kind, const char* status) {
    nlohmann::json json = {{"id", id}, {"kind", kind}, {"status", status}, {"provider", "stripe"},
                           {"amount_cents", 500}};
    // Without a date the key is left out altogether, rather than set to null.
    if (at) json["at"] = at;
    return api::ApiInvoice(json);
  };
  // The list is in neither date order, so the expected order can only come from sorting.
  const std::vector<api::ApiInvoice> invoices{
      invoice("old", "2026-01-01T00:00:00Z", "topup", "paid"),
      invoice("new", "2026-03-01T00:00:00Z", "purchase", "paid"),
      invoice("mid", "2026-02-01T00:00:00Z", "topup", "paid"),
  };
  const auto ids = [](const std::vector<api::ApiInvoice>& list) {
    std::vector<std::string> result;
    for (const auto& one : list) result.push_back(one.id());
    return result;
  };
  EXPECT_EQ(ids(choosableInvoices(invoices, SupportCategory::billing)), (std::vector<std::string>{"new", "mid", "old"}));
  // "new" is paid but is a purchase, so a refund does not offer it.
  EXPECT_EQ(ids(choosableInvoices(invoices, SupportCategory::refund)), (std::vector<std::string>{"mid", "old"}));
  EXPECT_TRUE(choosableInvoices({}, SupportCategory::refund).empty());
}

TEST(SupportEntrySubjects, ATopUpIsNamedByItsAmountAndItsDateWhenItHasOne) {
  EXPECT_EQ(topUpRefundSubject(2000, "Mar 7, 2026"), "Refund request: wallet top-up $20.00 on Mar 7, 2026");
  EXPECT_EQ(topUpRefundSubject(2000, std::nullopt), "Refund request: wallet top-up $20.00");
  // An empty date counts as none, leaving no dangling "on", and a zero amount is still written out
  // with its cents.
  EXPECT_EQ(topUpRefundSubject(0, std::string()), "Refund request: wallet top-up $0.00");
  EXPECT_EQ(invoiceProblemSubject("1 month · Basic"), "About 1 month · Basic");
}

}  // namespace
}  // namespace zelvo
