/*
 * Checks the records behind support tickets, their messages and attachments, and the help pages:
 * news, help categories and the chat contact. JSON passes through two layers, and both are tested
 * here: Api wrappers that pick and tidy single fields, and records built from them that add
 * labels, titles and links. Unknown words and missing fields usually lead to a default or an empty
 * value instead of an error, so many rows pin down which default applies.
 */
#include "core/models/support_records.h"

#include <gtest/gtest.h>

#include "core/models/learn_records.h"

namespace zelvo::models {
namespace {

using api::Json;

// These two helpers only parse and wrap, so a test can call an accessor directly or pass the
// result on to a from function.
api::ApiTicket ticket(const char* text) { return api::ApiTicket(Json::parse(text)); }
api::ApiTicketMessage message(const char* text) { return api::ApiTicketMessage(Json::parse(text)); }

TEST(SupportRecords, TicketStatusParsing) {
  // Several wire words lead to one status, for instance three for waitingUser. Matching is exact,
  // so "Resolved" with a capital is unknown and counts as open, as does empty text.
  const struct {
    const char* text;
    SupportStatus status;
  } cases[] = {
      {"open", SupportStatus::open},
      {"waiting_user", SupportStatus::waitingUser},
      {"awaiting_customer", SupportStatus::waitingUser},
      {"pending", SupportStatus::waitingUser},
      {"waiting_admin", SupportStatus::waitingAdmin},
      {"awaiting_agent", SupportStatus::waitingAdmin},
      {"waiting_support", SupportStatus::waitingAdmin},
      {"solved", SupportStatus::solved},
      {"resolved", SupportStatus::solved},
      {"Resolved", SupportStatus::open},
      {"closed", SupportStatus::closed},
      {"", SupportStatus::open},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseSupportStatus(c.text), c.status);
  }
  EXPECT_EQ(SupportTicket::from(ticket("{}")).status, SupportStatus::open);
  EXPECT_EQ(labelOf(SupportStatus::waitingUser), "Waiting on you");
  EXPECT_EQ(parseSupportCategory("device"), SupportCategory::device);
  EXPECT_EQ(kSupportCategories.labelOf(SupportCategory::device), "Phone");
  // Unrecognised values have harmless defaults: other for the category, normal for an empty
  // severity and, below, user for the author, so an unknown sender is not presented as staff.
  EXPECT_EQ(parseSupportCategory("hardware"), SupportCategory::other);
  EXPECT_EQ(parseSupportSeverity(""), SupportSeverity::normal);
  EXPECT_EQ(parseSupportSeverity("urgent"), SupportSeverity::urgent);
  EXPECT_EQ(parseSupportAuthor("agent"), SupportAuthor::admin);
  EXPECT_EQ(parseSupportAuthor("system"), SupportAuthor::system);
  EXPECT_EQ(parseSupportAuthor("bot"), SupportAuthor::user);
}

TEST(SupportRecords, TicketNumberScoreAndTitle) {
  // The number may be a JSON number or text; it is trimmed and carries one "#" whether or not it
  // came with one. A score accepts whole values such as 4.0 and numeric text with spaces, but not
  // words or booleans.
  const struct {
    const char* ticket;
    const char* number;
    std::optional<std::int64_t> score;
  } cases[] = {
      {R"({"number":42,"csat_score":4.0})", "#42", 4},
      {R"({"number":"42","csat_score":" 5 "})", "#42", 5},
      {R"({"number":"  #42 ","csat_score":"great"})", "#42", std::nullopt},
      {R"({"number":"","csat_score":true})", "", std::nullopt},
      {R"({"number":[42]})", "", std::nullopt},
      {R"({})", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticket);
    EXPECT_EQ(ticket(c.ticket).number(), c.number);
    EXPECT_EQ(ticket(c.ticket).csatScore(), c.score);
  }
  EXPECT_EQ(SupportTicket::from(ticket(R"({"number":7,"subject":"Lag"})")).title(), "#7 · Lag");
  // Without number and subject, a generic title stands in.
  EXPECT_EQ(SupportTicket::from(ticket(R"({"subject":""})")).title(), "Support request");

  using std::chrono::hours;
  // A fixed moment keeps the ages below independent of the clock.
  const Instant now = Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 10));
  SupportTicket waiting = SupportTicket::from(ticket(R"({"status":"pending"})"));
  // With no timestamps, the line is the status alone, without a trailing separator.
  EXPECT_EQ(waiting.line(now), "Waiting on you");
  waiting.createdAt = now - hours(30);
  waiting.updatedAt = now - hours(5);
  // The age counts from the last update, 5 hours ago, and not from the creation 30 hours ago.
  EXPECT_EQ(waiting.line(now), "Waiting on you · 5h ago");
}

TEST(SupportRecords, MessageAttachmentRules) {
  // A single attachment object takes precedence over the list. This one has only a filename and
  // yields nothing, and the list's valid entry is not tried instead.
  EXPECT_FALSE(message(R"({"attachment":{"filename":"a"},"attachments":[{"id":"x"}]})").attachment());
  EXPECT_EQ(message(R"({"attachments":[{"id":"x"},{"id":"y"}]})").attachment()->id(), "x");
  // Only the first list entry is considered; if it is not an object, the second is not used in its
  // place.
  EXPECT_FALSE(message(R"({"attachments":[5,{"id":"y"}]})").attachment());
  EXPECT_FALSE(message(R"({"attachments":[],"attachment_id":""})").attachment());

  // An attachment can also be described by flat fields on the message, and a URL alone is enough.
  // What is missing then gets defaults: an empty id, image/png and size 0.
  SupportMessage own = SupportMessage::from(message(R"({"author":"staff","attachment_url":"https://f/1"})"));
  EXPECT_EQ(own.author, SupportAuthor::admin);
  ASSERT_TRUE(own.attachment);
  EXPECT_EQ(own.attachment->url, "https://f/1");
  EXPECT_EQ(own.attachment->id, "");
  EXPECT_EQ(own.attachment->contentType, "image/png");
  EXPECT_EQ(own.attachment->sizeBytes, 0);

  SupportMessage sized = SupportMessage::from(
      message(R"({"attachment_id":"a1","content_type":"application/pdf","size_bytes":2048})"));
  EXPECT_EQ(sized.attachment->contentType, "application/pdf");
  EXPECT_EQ(sized.attachment->sizeBytes, 2048);

  // href serves as the URL when url is absent. A filename of only spaces counts as missing, but
  // any other is kept as sent, outer spaces included.
  api::ApiTicketAttachment href(Json::parse(R"({"href":"https://f/2","filename":"  "})"));
  EXPECT_EQ(href.url(), "https://f/2");
  EXPECT_EQ(href.filename(), std::nullopt);
  EXPECT_EQ(api::ApiTicketAttachment(Json::parse(R"({"filename":" a.png "})")).filename(), " a.png ");

  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // The result is a new message. Passing no bytes keeps those already there, and a message without
  // an attachment comes back unchanged.
  SupportMessage fetched = own.withAttachmentBytes(bytes);
  EXPECT_EQ(fetched.attachment->bytes, bytes);
  EXPECT_EQ(fetched.withAttachmentBytes(std::nullopt).attachment->bytes, bytes);
  SupportMessage plain = SupportMessage::from(message(R"({"body":"hi"})"));
  EXPECT_EQ(plain.withAttachmentBytes(bytes), plain);
}

TEST(SupportRecords, AttachmentDisplayNamesByType) {
  // The name depends on the exact content type, so different capitals fall through to "File".
  // Images share one name without an extension.
  const struct {
    const char* type;
    const char* shown;
  } cases[] = {
      {"application/pdf", "Document.pdf"},
      {"application/msword", "Document.doc"},
      {"application/vnd.ms-excel", "Spreadsheet.xls"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "Document.docx"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "Spreadsheet.xlsx"},
      {"application/zip", "Archive.zip"},
      {"text/csv", "Data.csv"},
      {"text/plain", "Notes.txt"},
      {"image/jpeg", "Picture"},
      {"image/png", "Picture"},
      {"Application/PDF", "File"},
      {"video/mp4", "File"},
      {"", "File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SupportAttachment attachment{.contentType = c.type};
    EXPECT_EQ(attachment.displayName(), c.shown);
  }
  // A real file name wins over the name derived from the type.
  EXPECT_EQ((SupportAttachment{.contentType = "image/png", .fileName = "shot.png"}).displayName(), "shot.png");
}

TEST(LearnRecords, NewsPicturesAndSeverity) {
  // A path starting with a slash is completed with the site's address; a full URL stays as it is.
  api::ApiNewsItem item(Json::parse(R"({"slug":"s","thumbnail":{"light":"/img/l.png","dark":"https://cdn/d.png"}})"));
  EXPECT_EQ(item.thumbnailLight(), "https://zelvo.cloud/img/l.png");
  EXPECT_EQ(item.thumbnailDark(), "https://cdn/d.png");
  // The two pictures only count as a pair: with the dark one missing, the light one is dropped
  // too, and an empty dark one is treated as missing.
  EXPECT_EQ(api::ApiNewsItem(Json::parse(R"({"thumbnail":{"light":"/l.png"}})")).thumbnailLight(), std::nullopt);
  EXPECT_EQ(api::ApiNewsItem(Json::parse(R"({"thumbnail":{"light":"/l","dark":""}})")).thumbnailDark(), std::nullopt);

  // A post is severe unless something speaks against it: a resolved or monitoring state, or minor
  // severity. With neither field set it is severe.
  const struct {
    std::optional<std::string> state, severity;
    bool severe;
  } cases[] = {
      {"resolved", "major", false}, {"monitoring", std::nullopt, false}, {"investigating", "minor", false},
      {"investigating", "major", true}, {std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state.value_or("-") + "/" + c.severity.value_or("-"));
    EXPECT_EQ((NewsPost{.severity = c.severity, .state = c.state}).isSevere(), c.severe);
  }
}

TEST(LearnRecords, HelpCategories) {
  // Slug and title are both required, and an empty slug counts as missing.
  EXPECT_EQ(KbCategory::fromJson(Json::parse(R"({"slug":"a"})")), std::nullopt);
  EXPECT_EQ(KbCategory::fromJson(Json::parse(R"({"slug":"","title":"T"})")), std::nullopt);
  // Bad articles are skipped without rejecting the category: of three entries, the one without a
  // slug and the bare number 7 go, leaving one.
  std::optional<KbCategory> category = KbCategory::fromJson(Json::parse(R"({"slug":"start","title":"Start",
      "articles":[{"slug":"one","title":"One","thumbnail":{"light":"/l","dark":"/d"}},{"title":"No slug"},7]})"));
  ASSERT_TRUE(category);
  EXPECT_EQ(category->icon, "");
  ASSERT_EQ(category->articles.size(), 1u);
  EXPECT_EQ(category->articles[0],
            (KbArticle{"one", "One", "", "https://zelvo.cloud/l", "https://zelvo.cloud/d"}));
}

TEST(LearnRecords, ChatContact) {
  // The stored number is trimmed but keeps its punctuation for display, while the link uses the
  // digits only. The message is trimmed and percent-encoded, since a raw "&" or "#" would cut it
  // short.
  std::optional<SupportWhatsApp> contact =
      SupportWhatsApp::fromJson(Json::parse(R"({"number":" +1 (555) 123-4567 ","message":" Hi & hello? #1 "})"));
  ASSERT_TRUE(contact);
  EXPECT_EQ(contact->number, "+1 (555) 123-4567");
  EXPECT_EQ(contact->link(), "https://wa.me/15551234567?text=Hi%20%26%20hello%3F%20%231");
  // A blank message leaves the text parameter out of the link altogether.
  EXPECT_EQ(SupportWhatsApp::fromJson(Json::parse(R"({"number":"+49 151 2345 6789","message":"  "})"))->link(),
            "https://wa.me/4915123456789");
  // The number of digits is bounded: 7 are too few and 16 too many. The array after them fails
  // because the contact must be an object.
  EXPECT_EQ(SupportWhatsApp::fromJson(Json::parse(R"({"number":"1234567"})")), std::nullopt);
  EXPECT_EQ(SupportWhatsApp::fromJson(Json::parse(R"({"number":"1234567890123456"})")), std::nullopt);
  EXPECT_EQ(SupportWhatsApp::fromJson(Json::parse(R"(["12345678"])")), std::nullopt);
  // Encoding works on UTF-8 bytes, so one "ü" turns into two escapes, %C3%BC.
  EXPECT_EQ((SupportWhatsApp{"12345678", "Grüße"}).link(), "https://wa.me/12345678?text=Gr%C3%BC%C3%9Fe");
}

}  // namespace
}  // namespace zelvo::models
