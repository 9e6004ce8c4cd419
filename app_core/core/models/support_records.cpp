/*
 * Builds support tickets, messages and attachments from the service's records and words them for
 * display. Status, category and author texts are parsed on the way in, each with a fallback for
 * unknown words. An attachment starts without its content, which is put in later through
 * withAttachmentBytes; that hands it on to the attachment's withBytes. Both return a changed copy
 * and leave the original as it was.
 */
#include "core/models/support_records.h"

#include <array>
#include <utility>

#include "core/util/fmt.h"

namespace zelvo::models {

std::string_view labelOf(SupportStatus status) {
  switch (status) {
    case SupportStatus::open: return "Open";
    case SupportStatus::waitingUser: return "Waiting on you";
    case SupportStatus::waitingAdmin: return "Waiting on us";
    case SupportStatus::solved: return "Solved";
    case SupportStatus::closed: return "Closed";
  }
  return "Open";
}

SupportStatus parseSupportStatus(std::string_view text) {
  // Several words lead to one state, and "pending" here means waiting on the user, not on support.
  // "open" has no row because the fallback already gives it.
  static constexpr std::array<std::pair<std::string_view, SupportStatus>, 9> kWords{{
      {"waiting_user", SupportStatus::waitingUser},
      {"awaiting_customer", SupportStatus::waitingUser},
      {"pending", SupportStatus::waitingUser},
      {"waiting_admin", SupportStatus::waitingAdmin},
      {"awaiting_agent", SupportStatus::waitingAdmin},
      {"waiting_support", SupportStatus::waitingAdmin},
      {"solved", SupportStatus::solved},
      {"resolved", SupportStatus::solved},
      {"closed", SupportStatus::closed},
  }};
  for (const auto& [word, status] : kWords) {
    if (word == text) return status;
  }
  return SupportStatus::open;
}

std::string_view hintOf(SupportSeverity severity) {
  switch (severity) {
    case SupportSeverity::low: return "Whenever you get to it";
    case SupportSeverity::normal: return "The usual queue";
    case SupportSeverity::urgent: return "I can't use my phone at all";
  }
  return "The usual queue";
}

// An unknown word counts as the user, so a new word for staff has to be added here or those
// messages appear as the user's own.
SupportAuthor parseSupportAuthor(std::string_view text) {
  if (text == "admin" || text == "agent" || text == "staff") return SupportAuthor::admin;
  if (text == "system") return SupportAuthor::system;
  return SupportAuthor::user;
}

SupportAttachment SupportAttachment::from(const api::ApiTicketAttachment& attachment) {
  // Filled by position: the values must follow the order of the struct's fields. Several of these
  // are texts, so a swapped pair could still compile. The last one, the content, is not fetched
  // yet.
  return {attachment.id(), attachment.contentType(), attachment.sizeBytes(), attachment.filename(), attachment.url(),
          std::nullopt};
}

SupportAttachment SupportAttachment::withBytes(std::optional<std::vector<std::uint8_t>> newBytes) const {
  SupportAttachment copy = *this;
  // An empty vector still counts as new content and replaces the old; only nullopt keeps it.
  if (newBytes) copy.bytes = std::move(newBytes);
  return copy;
}

std::string SupportAttachment::displayName() const {
  if (fileName) return *fileName;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kNames{{
      {"application/pdf", "Document.pdf"},
      {"application/msword", "Document.doc"},
      {"application/vnd.ms-excel", "Spreadsheet.xls"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "Document.docx"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "Spreadsheet.xlsx"},
      {"application/zip", "Archive.zip"},
      {"text/csv", "Data.csv"},
      {"text/plain", "Notes.txt"},
  }};
  // The whole type must match, so "text/plain; charset=utf-8" finds no row and ends as "File".
  // Images have no rows and are told by their prefix afterwards.
  for (const auto& [type, name] : kNames) {
    if (type == contentType) return std::string(name);
  }
  return isImage() ? "Picture" : "File";
}

SupportMessage SupportMessage::from(const api::ApiTicketMessage& message) {
  std::optional<SupportAttachment> attachment;
  if (std::optional<api::ApiTicketAttachment> sent = message.attachment()) attachment = SupportAttachment::from(*sent);
  return {message.id(), parseSupportAuthor(message.author()), message.body(), message.createdAt(),
          std::move(attachment)};
}

SupportMessage SupportMessage::withAttachmentBytes(std::optional<std::vector<std::uint8_t>> bytes) const {
  SupportMessage copy = *this;
  // The attachment is replaced by its own copy with the bytes; id, author, text and time stay the
  // same.
  if (copy.attachment) copy.attachment = copy.attachment->withBytes(std::move(bytes));
  return copy;
}

SupportTicket SupportTicket::from(const api::ApiTicket& ticket) {
  std::string subject = ticket.subject();
  return {ticket.id(),
          ticket.number(),
          subject.empty() ? "Support request" : std::move(subject),
          parseSupportStatus(ticket.status()),
          parseSupportCategory(ticket.category()),
          ticket.deviceId(),
          ticket.invoiceId(),
          ticket.createdAt(),
          ticket.updatedAt(),
          ticket.unread(),
          ticket.csatScore()};
}

std::string SupportTicket::title() const { return number.empty() ? subject : number + " · " + subject; }

std::string SupportTicket::line(Instant now) const {
  // The local name hides the field of the same name, hence this->status.
  std::string status(labelOf(this->status));
  std::optional<Instant> changed = updatedAt ? updatedAt : createdAt;
  return changed ? status + " · " + Fmt::since(*changed, now) : status;
}

}  // namespace zelvo::models
