#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/support_views.h"
#include "core/api/dto/wire_enum.h"
#include "core/util/time.h"

namespace zelvo::models {

// The states of a support conversation, in order.
enum class SupportStatus { open, waitingUser, waitingAdmin, solved, closed };

std::string_view labelOf(SupportStatus status);  // "Open", "Waiting on you", …
// The service's several words for each state, compared exactly; anything else is `open`.
SupportStatus parseSupportStatus(std::string_view text);

// What a conversation is about; the wire name is the value's name.
enum class SupportCategory { billing, refund, device, streaming, account, abuse, other };

inline constexpr api::WireEnum<SupportCategory, 7> kSupportCategories{
    "SupportCategory",
    {{
        {SupportCategory::billing, "billing", "billing", "Billing"},
        {SupportCategory::refund, "refund", "refund", "Refund"},
        {SupportCategory::device, "device", "device", "Phone"},
        {SupportCategory::streaming, "streaming", "streaming", "Streaming"},
        {SupportCategory::account, "account", "account", "Account"},
        {SupportCategory::abuse, "abuse", "abuse", "Abuse"},
        {SupportCategory::other, "other", "other", "Something else"},
    }}};

inline SupportCategory parseSupportCategory(std::string_view text) {
  return kSupportCategories.parse(text, SupportCategory::other);
}

// How urgent a new conversation is.
enum class SupportSeverity { low, normal, urgent };

inline constexpr api::WireEnum<SupportSeverity, 3> kSupportSeverities{
    "SupportSeverity",
    {{
        {SupportSeverity::low, "low", "low", "Low"},
        {SupportSeverity::normal, "normal", "normal", "Normal"},
        {SupportSeverity::urgent, "urgent", "urgent", "Urgent"},
    }}};

std::string_view hintOf(SupportSeverity severity);  // "Whenever you get to it", …

inline SupportSeverity parseSupportSeverity(std::string_view text) {
  return kSupportSeverities.parse(text, SupportSeverity::normal);
}

// Who wrote a message: "admin", "agent" and "staff" are support staff, "system" the service itself.
enum class SupportAuthor { user, admin, system };

SupportAuthor parseSupportAuthor(std::string_view text);

// A file sent with a message, with its content once fetched.
struct SupportAttachment {
  std::string id;
  std::string contentType;
  std::int64_t sizeBytes = 0;
  std::optional<std::string> fileName;
  std::string url;
  std::optional<std::vector<std::uint8_t>> bytes;

  static SupportAttachment from(const api::ApiTicketAttachment& attachment);

  // Given no bytes, the bytes already fetched stay.
  SupportAttachment withBytes(std::optional<std::vector<std::uint8_t>> newBytes) const;
  bool isImage() const { return contentType.starts_with("image/"); }
  // The file name, else a name by the MIME type ("Document.pdf", "Picture", "File").
  std::string displayName() const;

  bool operator==(const SupportAttachment&) const = default;
};

struct SupportMessage {
  std::string id;
  SupportAuthor author = SupportAuthor::user;
  std::string body;
  std::optional<Instant> at;
  std::optional<SupportAttachment> attachment;

  static SupportMessage from(const api::ApiTicketMessage& message);

  // Unchanged when the message has no attachment.
  SupportMessage withAttachmentBytes(std::optional<std::vector<std::uint8_t>> bytes) const;

  bool operator==(const SupportMessage&) const = default;
};

struct SupportTicket {
  std::string id;
  std::string number;   // with "#"; may be empty
  std::string subject;  // "Support request" when the service sent none
  SupportStatus status = SupportStatus::open;
  SupportCategory category = SupportCategory::other;
  std::optional<std::string> deviceId;
  std::optional<std::string> invoiceId;
  std::optional<Instant> createdAt;
  std::optional<Instant> updatedAt;
  bool unread = false;
  std::optional<std::int64_t> csatScore;

  static SupportTicket from(const api::ApiTicket& ticket);

  std::string title() const;  // "#42 · Subject", or the subject alone
  // "Waiting on you · 5h ago" from the last change (else the opening); the status alone without either.
  std::string line(Instant now) const;

  bool operator==(const SupportTicket&) const = default;
};

}  // namespace zelvo::models
