/*
 * Declares the calls for support tickets: listing and reading them, opening and answering them
 * with an optional attachment, changing their state and fetching attached files. Ticket calls
 * return typed views, while the contact and the private sending helper return plain JSON. The
 * object refers to the shared ApiCore and to a BytesClient, neither of which it owns, so both must
 * outlive it and its running tasks.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/api_transport.h"
#include "core/api/clients/client_forward.h"
#include "core/api/dto/support_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/transfer_control.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Support tickets, their messages and attachments, and the support contact.
class SupportClient {
 public:
  SupportClient(ApiCore& core, BytesClient& bytes) : core_(core), bytes_(bytes) {}
  SupportClient(const SupportClient&) = delete;
  SupportClient& operator=(const SupportClient&) = delete;

  // Pairs the data to upload with its media type. The type is public because callers build it for
  // createSupportTicket and replyToSupportTicket.
  struct Attachment {
    UploadSource source;
    std::string contentType;
  };
  [[nodiscard]] Task<std::vector<ApiTicket>> supportTickets();
  [[nodiscard]] Task<ApiTicketThread> supportTicket(std::string ticketId);
  // A JSON body without an attachment, a multipart upload with one.
  [[nodiscard]] Task<ApiTicket> createSupportTicket(NewTicket ticket, std::optional<Attachment> attachment);
  [[nodiscard]] Task<ApiTicketMessage> replyToSupportTicket(std::string ticketId, std::string body,
                                                            std::optional<Attachment> attachment);
  [[nodiscard]] Task<ApiTicket> markSupportTicketRead(std::string ticketId);
  // The signature sets no range for the score: a 64-bit integer of any value compiles.
  [[nodiscard]] Task<ApiTicket> rateSupportTicket(std::string ticketId, std::int64_t score);
  // Like reopenSupportTicket and markSupportTicketRead, this returns a ticket view, so the caller
  // gets a ticket back from the change itself.
  [[nodiscard]] Task<ApiTicket> solveSupportTicket(std::string ticketId);
  [[nodiscard]] Task<ApiTicket> reopenSupportTicket(std::string ticketId);
  [[nodiscard]] Task<nlohmann::json> supportContact();
  // An attachment's picture, kept and revalidated; the session's bearer goes only to the API origin.
  [[nodiscard]] Task<std::optional<Bytes>> supportAttachment(std::string ticketId, std::string attachmentId,
                                                             std::string address);
  // A document's bytes, never kept.
  [[nodiscard]] Task<std::optional<Bytes>> supportDocument(std::string ticketId, std::string attachmentId,
                                                           std::string address);

 private:
  // The fields are a vector of pairs, not a map, so they keep the order the caller gave them and a
  // name may occur twice. The optional attachment lets one helper take both forms of a message.
  [[nodiscard]] Task<nlohmann::json> sendTicketFields(std::string path,
                                                      std::vector<std::pair<std::string, std::string>> fields,
                                                      std::optional<Attachment> attachment);

  ApiCore& core_;
  BytesClient& bytes_;
};

}  // namespace zelvo::api
