#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One support conversation.
class ApiTicket : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  // With a leading "#"; a number or a text of the service; empty when there is none.
  std::string number() const;
  std::string subject() const { return readText("subject"); }
  std::string status() const { return readText("status", "open"); }
  std::string category() const { return readText("category"); }
  std::string severity() const { return readText("severity"); }
  std::optional<std::string> deviceId() const { return readTextOrNone("device_id"); }
  std::optional<std::string> invoiceId() const { return readTextOrNone("invoice_id"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  std::optional<Instant> updatedAt() const { return readInstant("updated_at"); }
  bool unread() const { return readFlag("unread"); }
  // 1 to 5 as a number or a text of digits; none otherwise.
  std::optional<std::int64_t> csatScore() const;
};

// A file sent with a message.
class ApiTicketAttachment : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  // None when blank; a kept name is given as sent.
  std::optional<std::string> filename() const;
  std::string url() const { return readText({"url", "href"}); }
  std::string contentType() const { return readText("content_type", "image/png"); }
  std::int64_t sizeBytes() const { return readInt("size_bytes"); }
};

// One message of a conversation.
class ApiTicketMessage : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::string author() const { return readText("author", "user"); }
  std::string body() const { return readText("body"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  // From "attachment", else the first of "attachments", else the message's own "attachment_id"/"attachment_url".
  std::optional<ApiTicketAttachment> attachment() const;
};

// A ticket with its messages, as one answer gives them.
struct ApiTicketThread {
  ApiTicket ticket;
  std::vector<ApiTicketMessage> messages;

  // The answer's "ticket" object (else the whole answer) and its "messages", each an object.
  static ApiTicketThread fromAnswer(JsonRef answer);
};

// A picture given for light and dark themes ({"light": …, "dark": …}, both non-empty texts, else none). A path
// starting with "/" is on the service's public web site.
std::optional<std::string> themedPicture(const Json* thumbnail, bool dark);

// One news post, incident or notice.
class ApiNewsItem : public JsonView {
 public:
  using JsonView::JsonView;

  std::string slug() const { return readText("slug"); }
  std::string title() const { return readText("title"); }
  std::string kind() const { return readText("kind"); }  // "release", "feature", "issue", "notice", …
  std::optional<std::string> summary() const { return readTextOrNone("summary"); }
  std::optional<std::string> state() const { return readTextOrNone("state"); }
  std::optional<std::string> severity() const { return readTextOrNone("severity"); }
  std::optional<Instant> publishedAt() const { return readInstant("published_at"); }
  std::optional<Instant> startedAt() const { return readInstant("started_at"); }
  std::optional<std::string> thumbnailLight() const { return themedPicture(find("thumbnail"), false); }
  std::optional<std::string> thumbnailDark() const { return themedPicture(find("thumbnail"), true); }
};

}  // namespace zelvo::api
