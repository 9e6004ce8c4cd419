#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/support_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/transfer_control.h"
#include "core/models/learn_records.h"
#include "core/models/support_records.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class RealtimeStreams;
class SessionScope;

// A file sent with a new conversation or a reply, typed by the caller.
struct SupportUpload {
  api::UploadSource source;
  std::string contentType;
};

// What the support conversations ask of the service.
class SupportService {
 public:
  virtual ~SupportService() = default;
  [[nodiscard]] virtual Task<std::vector<api::ApiTicket>> supportTickets() = 0;
  [[nodiscard]] virtual Task<api::ApiTicketThread> supportTicket(std::string ticketId) = 0;
  [[nodiscard]] virtual Task<api::ApiTicket> createSupportTicket(api::NewTicket ticket,
                                                                 std::optional<SupportUpload> file) = 0;
  [[nodiscard]] virtual Task<api::ApiTicketMessage> replyToSupportTicket(std::string ticketId, std::string body,
                                                                         std::optional<SupportUpload> file) = 0;
  [[nodiscard]] virtual Task<api::ApiTicket> markSupportTicketRead(std::string ticketId) = 0;
  [[nodiscard]] virtual Task<api::ApiTicket> solveSupportTicket(std::string ticketId) = 0;
  [[nodiscard]] virtual Task<api::ApiTicket> reopenSupportTicket(std::string ticketId) = 0;
  [[nodiscard]] virtual Task<api::ApiTicket> rateSupportTicket(std::string ticketId, std::int64_t score) = 0;
  [[nodiscard]] virtual Task<nlohmann::json> supportContact() = 0;
  [[nodiscard]] virtual Task<std::optional<std::vector<std::uint8_t>>> supportAttachment(
      std::string ticketId, std::string attachmentId, std::string address) = 0;
  [[nodiscard]] virtual Task<std::optional<std::vector<std::uint8_t>>> supportDocument(
      std::string ticketId, std::string attachmentId, std::string address) = 0;
};

// What the support conversations read of the session around them and ask of it.
class SupportHost {
 public:
  virtual ~SupportHost() = default;
  // The account reaches nothing but support: the list is read again at each reconnection of the realtime channel.
  virtual bool supportOnly() const = 0;
  // The conversation was opened: its notifications are settled.
  virtual void ticketOpened(const std::string& ticketId) = 0;
};

// Which part of support changed.
struct SupportChanged {
  enum class Topic { tickets, contact };
  Topic topic;
};

// One conversation with its messages, in the service's order.
struct SupportThread {
  models::SupportTicket ticket;
  std::vector<models::SupportMessage> messages;
};

// A file attached by the user: its bytes and the name it had when it was picked.
struct SupportFile {
  std::vector<std::uint8_t> bytes;
  std::string name;
};

// What a new conversation is about.
struct NewSupportTicket {
  std::string subject;
  std::string body;
  models::SupportCategory category = models::SupportCategory::other;
  models::SupportSeverity severity = models::SupportSeverity::normal;
  std::optional<std::string> phoneId;
  std::optional<std::string> invoiceId;
};

// The name an attached file is sent under: a known document keeps its name, so does a name ending in a picture's
// extension; anything else is a screenshot ("screenshot.jpg" for JPEG bytes, else "screenshot.png").
std::string supportFileName(std::string_view name, const std::vector<std::uint8_t>& bytes);
// The type an attached file is sent as: the picture type of its bytes, else the document type of its name, else
// "application/octet-stream".
std::string supportFileType(std::string_view name, const std::vector<std::uint8_t>& bytes);

// The account's support conversations: the list with its unread marks, one conversation with its messages, new
// conversations and replies with one attached file each, solving, reopening and rating, the attachments' bytes and
// the chat contact. A service that answers it keeps no conversations, or no read marks, is not asked again for the
// life of the store.
class SupportStore {
 public:
  // Records a failure to the crash reports: the error, its keys and the reason.
  using FailureRecorder =
      std::function<void(std::exception_ptr, const std::map<std::string, std::string>&, std::string_view)>;

  SupportStore(SessionScope& scope, SupportService& service, SupportHost& host, RealtimeStreams& realtime);
  SupportStore(const SupportStore&) = delete;
  SupportStore& operator=(const SupportStore&) = delete;

  EventStream<SupportChanged>& changes() { return changes_; }
  // Where failures of attachment fetches go; the crash reports unless set.
  void setFailureRecorder(FailureRecorder recorder) { recordFailure_ = std::move(recorder); }

  // ---- The list ------------------------------------------------------------------------------------------------
  // In the service's order; one created or changed here and not yet listed comes first.
  const std::vector<models::SupportTicket>& supportTickets() const { return tickets_; }
  std::optional<models::SupportTicket> supportTicket(const std::string& id) const;
  // False once the service answered that it keeps no conversations.
  bool supportTicketsKept() const { return ticketsKept_; }
  bool supportTicketsLoaded() const { return loaded_; }
  // Raised at every list read; a screen compares it to know the list moved.
  std::uint64_t supportListVersion() const { return listVersion_; }
  // False once the service answered that it takes no read marks.
  bool ticketReadKept() const { return readKept_; }
  int supportUnreadCount() const;

  // Never fails with a service refusal: a failed read keeps the last good list.
  [[nodiscard]] Task<void> loadSupportTickets();
  void loadSupportTicketsSoon();

  // ---- Conversations -------------------------------------------------------------------------------------------
  // Refusals reach the caller.
  [[nodiscard]] Task<models::SupportTicket> openSupportTicket(NewSupportTicket ticket,
                                                              std::optional<SupportFile> file = std::nullopt);
  // The reply carries the bytes it sent, so its picture shows without a download.
  [[nodiscard]] Task<models::SupportMessage> replyToSupportTicket(std::string ticketId, std::string body,
                                                                  std::optional<SupportFile> file = std::nullopt);
  // Settles the conversation's notifications and marks it read once.
  [[nodiscard]] Task<SupportThread> supportThread(std::string ticketId);
  [[nodiscard]] Task<models::SupportTicket> solveSupportTicket(std::string ticketId);
  [[nodiscard]] Task<models::SupportTicket> reopenSupportTicket(std::string ticketId);
  [[nodiscard]] Task<models::SupportTicket> rateSupportTicket(std::string ticketId, std::int64_t score);
  // A change the app made to a conversation it holds (its status after a refused reply, a rating on its way): the
  // list shows it at once. A conversation not held is not added.
  void updateSupportTicket(const models::SupportTicket& ticket);

  // ---- Attachments (never fail: none instead) ------------------------------------------------------------------
  // The bytes already known make no request.
  [[nodiscard]] Task<std::optional<std::vector<std::uint8_t>>> supportDocumentBytes(
      std::string ticketId, models::SupportAttachment attachment);
  // Always asks; an empty answer is recorded and still given, a refusal recorded and given as none.
  [[nodiscard]] Task<std::optional<std::vector<std::uint8_t>>> supportAttachmentBytes(
      std::string ticketId, models::SupportAttachment attachment);

  // ---- The chat contact ----------------------------------------------------------------------------------------
  const std::optional<models::SupportWhatsApp>& supportContact() const { return contact_; }
  [[nodiscard]] Task<void> loadSupportContact();

 private:
  void notify(SupportChanged::Topic topic);
  void onSessionEnded();
  // Asked under `generation` while `alive` watched the store; nothing of the store is read once it has gone.
  models::SupportTicket rememberTicket(const api::ApiTicket& answer, std::uint64_t generation, const AliveWatch& alive);
  void markRead(const models::SupportTicket& ticket);
  [[nodiscard]] Task<void> sendRead(std::string ticketId, std::uint64_t generation);
  [[nodiscard]] Task<models::SupportTicket> changeTicket(Task<api::ApiTicket> change);
  void record(std::exception_ptr error, const std::map<std::string, std::string>& keys, std::string_view reason);
  Clock& clock() const;

  SessionScope& scope_;
  SupportService& service_;
  SupportHost& host_;
  FailureRecorder recordFailure_;
  EventStream<SupportChanged> changes_;
  std::vector<ScopedConnection> subscriptions_;

  std::vector<models::SupportTicket> tickets_;
  bool ticketsKept_ = true;
  std::optional<models::SupportWhatsApp> contact_;
  bool loaded_ = false;
  std::uint64_t listVersion_ = 0;
  bool readKept_ = true;
};

}  // namespace zelvo
