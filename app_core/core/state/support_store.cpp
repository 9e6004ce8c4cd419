// Support conversations: the list with unread marks, one conversation, new conversations and replies with a file,
// solving, reopening and rating, attachment bytes and the chat contact.
#include "core/state/support_store.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/api/api_exception.h"
#include "core/api/clients/bytes_client.h"
#include "core/platform/document_types.h"
#include "core/platform/inert_adapters.h"
#include "core/state/realtime_streams.h"
#include "core/state/reported_upload.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::SupportMessage;
using models::SupportTicket;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Folds the case of the text's letters but not the tail's, so the tail must be given in lower
// case: "Photo.PNG" matches ".png" because 'P' becomes 'p' before the comparison. The length check
// comes first, since stepping back further than the text is long would leave its range.
bool endsWith(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

// The file as the client sends it, with the name and type it goes under.
std::optional<SupportUpload> uploadOf(std::optional<SupportFile> file) {
  if (!file) return std::nullopt;
  // Name and type are both worked out from the bytes, so this must happen before the return moves
  // them away.
  std::string name = supportFileName(file->name, file->bytes);
  std::string type = supportFileType(file->name, file->bytes);
  return SupportUpload{api::UploadSource::bytes(std::move(name), std::move(file->bytes)), std::move(type)};
}

std::int64_t sizeOf(const std::optional<SupportFile>& file) {
  return file ? static_cast<std::int64_t>(file->bytes.size()) : 0;
}

}  // namespace

std::string supportFileName(std::string_view name, const Bytes& bytes) {
  const std::optional<std::string> image = api::BytesClient::imageTypeOf(bytes);
  // Bytes recognised as a picture outrank a document name: picture bytes named "report.pdf" skip
  // this line and end up with a screenshot name, in step with supportFileType, which also trusts
  // the bytes first.
  if (!image && documentTypeOf(name)) return std::string(name);
  // endsWith lower-cases the name's letters as it compares.
  if (endsWith(name, ".png") || endsWith(name, ".jpg") || endsWith(name, ".jpeg")) return std::string(name);
  // An empty optional is unequal to any string, so unrecognised bytes fall to the PNG name as
  // well.
  return image == "image/jpeg" ? "screenshot.jpg" : "screenshot.png";
}

// Reads the original name, not the one supportFileName may have put in its place. JPEG bytes named
// "a.png" therefore keep that name but go out as "image/jpeg".
std::string supportFileType(std::string_view name, const Bytes& bytes) {
  if (std::optional<std::string> image = api::BytesClient::imageTypeOf(bytes)) return *image;
  if (std::optional<std::string_view> document = documentTypeOf(name)) return std::string(*document);
  return "application/octet-stream";
}

SupportStore::SupportStore(SessionScope& scope, SupportService& service, SupportHost& host, RealtimeStreams& realtime)
    : scope_(scope), service_(service), host_(host) {
  // The handlers capture this, so their connections are held as members and not left to outlive
  // the store.
  subscriptions_.push_back(scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); }));
  // The event is used as a signal alone: the whole list is read again, and nothing is patched from
  // the event's contents.
  subscriptions_.push_back(realtime.notifications().listen([this](const api::NotificationEvent& event) {
    if (event.kind.starts_with("ticket.")) loadSupportTicketsSoon();
  }));
  // Events missed while the channel was down: only support-only mode, which shows nothing but support, reads again.
  subscriptions_.push_back(realtime.reconnected().listen([this](const RealtimeReconnected&) {
    if (host_.supportOnly()) loadSupportTicketsSoon();
  }));
}

Clock& SupportStore::clock() const { return scope_.clock(); }

void SupportStore::notify(SupportChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(SupportChanged{topic});
}

// Whether the service keeps conversations or read marks, and the contact, outlive the session.
void SupportStore::onSessionEnded() {
  // A read still on its way cannot refill the cleared list, because its generation no longer
  // matches once it resumes.
  tickets_.clear();
  loaded_ = false;
  notify(SupportChanged::Topic::tickets);
}

void SupportStore::record(std::exception_ptr error, const std::map<std::string, std::string>& keys,
                          std::string_view reason) {
  if (recordFailure_) {
    recordFailure_(std::move(error), keys, reason);
  } else {
    CrashReports::record(error, {}, keys, reason);
  }
}

// Gives a copy, which stays valid when a later read replaces the list.
std::optional<SupportTicket> SupportStore::supportTicket(const std::string& id) const {
  auto it = std::find_if(tickets_.begin(), tickets_.end(), [&id](const SupportTicket& t) { return t.id == id; });
  if (it == tickets_.end()) return std::nullopt;
  return *it;
}

int SupportStore::supportUnreadCount() const {
  return static_cast<int>(std::count_if(tickets_.begin(), tickets_.end(), [](const SupportTicket& t) { return t.unread; }));
}

// ---- The list -----------------------------------------------------------------------------------------------------

Task<void> SupportStore::loadSupportTickets() {
  if (!ticketsKept_) {
    // ticketsKept_ survives the end of a session while loaded_ is reset, so the next session's
    // read must mark the list loaded here again, without a request.
    loaded_ = true;
    co_return;
  }
  if (!scope_.signedIn() || scope_.disposed()) co_return;
  // Both are taken before the first suspension. While the request runs the session may change or
  // the store may be destroyed, so every resumption tests alive first and reads scope_ only if
  // that holds.
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiTicket> answer;
  try {
    answer = co_await service_.supportTickets();
  } catch (const api::ApiException& error) {
    if (!alive || !scope_.stillCurrent(generation)) co_return;
    // A missing route switches list reading off for good and counts as loaded, so nobody waits for
    // a list that will not come. Any other refusal leaves the list, loaded_ and the version as
    // they were and notifies no one.
    if (error.isRouteMissing()) {
      ticketsKept_ = false;
      loaded_ = true;
      notify(SupportChanged::Topic::tickets);
    } else {
      debugLog("support", "tickets not read (status " + std::to_string(error.status()) + ")");
    }
    co_return;
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // The answer replaces the list whole, so a conversation it leaves out disappears. There is no
  // suspension between clearing and refilling.
  tickets_.clear();
  for (const api::ApiTicket& ticket : answer) tickets_.push_back(SupportTicket::from(ticket));
  loaded_ = true;
  // Raised here and not when a single conversation changes, although both send the same topic; the
  // version is what tells a full read apart.
  ++listVersion_;
  notify(SupportChanged::Topic::tickets);
}

// Starts the read without waiting for it. The session is tested here to avoid a pointless task,
// and again inside the task when it runs.
void SupportStore::loadSupportTicketsSoon() {
  if (!scope_.signedIn() || scope_.disposed()) return;
  scope_.spawn("support", "tickets", loadSupportTickets());
}

// Merges one answered conversation into the list by id: replaced in place if held, otherwise put
// first. The caller gets the converted ticket even when the session has changed or the store has
// gone, but then the list is left alone. A ticket with an empty id is not stored, as it could not
// be told from another.
SupportTicket SupportStore::rememberTicket(const api::ApiTicket& answer, std::uint64_t generation,
                                           const AliveWatch& alive) {
  SupportTicket ticket = SupportTicket::from(answer);
  if (!alive || !scope_.stillCurrent(generation) || ticket.id.empty()) return ticket;
  auto it = std::find_if(tickets_.begin(), tickets_.end(), [&](const SupportTicket& t) { return t.id == ticket.id; });
  if (it != tickets_.end()) {
    *it = ticket;
  } else {
    tickets_.insert(tickets_.begin(), ticket);
  }
  notify(SupportChanged::Topic::tickets);
  return ticket;
}

// Unlike rememberTicket this runs without suspension on the caller's own data, so it needs no
// generation or alive check.
void SupportStore::updateSupportTicket(const SupportTicket& ticket) {
  auto it = std::find_if(tickets_.begin(), tickets_.end(), [&](const SupportTicket& t) { return t.id == ticket.id; });
  if (ticket.id.empty() || it == tickets_.end()) return;
  *it = ticket;
  notify(SupportChanged::Topic::tickets);
}

// ---- Conversations ------------------------------------------------------------------------------------------------

Task<SupportTicket> SupportStore::openSupportTicket(NewSupportTicket ticket, std::optional<SupportFile> file) {
  // Taken before the upload starts: if the session ends meanwhile, the caller still receives the
  // new conversation, but it is kept out of the next session's list.
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::NewTicket fields{std::move(ticket.subject),
                        std::move(ticket.body),
                        std::string(models::kSupportCategories.wireOf(ticket.category)),
                        std::string(models::kSupportSeverities.wireOf(ticket.severity)),
                        std::move(ticket.phoneId),
                        std::move(ticket.invoiceId)};
  // The size must be read before the file is moved into the upload; afterwards its bytes are gone.
  const std::int64_t size = sizeOf(file);
  Task<api::ApiTicket> sending = service_.createSupportTicket(std::move(fields), uploadOf(std::move(file)));
  std::string label = "ticket create";
  api::ApiTicket answer = co_await reportedUpload(std::move(label), size, std::move(sending));
  co_return rememberTicket(answer, generation, alive);
}

Task<SupportMessage> SupportStore::replyToSupportTicket(std::string ticketId, std::string body,
                                                        std::optional<SupportFile> file) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  const std::int64_t size = sizeOf(file);
  std::optional<Bytes> sent;
  // A copy, because uploadOf moves the original away. The file is held twice until the reply is
  // answered.
  if (file) sent = file->bytes;
  Task<api::ApiTicketMessage> sending =
      service_.replyToSupportTicket(ticketId, std::move(body), uploadOf(std::move(file)));
  std::string label = "ticket reply";
  api::ApiTicketMessage answer = co_await reportedUpload(std::move(label), size, std::move(sending));
  if (alive && scope_.stillCurrent(generation)) {
    // Searched after the wait, because a list read in between may have replaced the vector and
    // with it any earlier iterator. The service answers with a message and not a ticket, so the
    // entry is patched by hand, using the local clock until the next read. Its place in the list
    // stays the same.
    auto it = std::find_if(tickets_.begin(), tickets_.end(), [&](const SupportTicket& t) { return t.id == ticketId; });
    if (it != tickets_.end()) {
      it->unread = false;
      it->updatedAt = clock().now();
      notify(SupportChanged::Topic::tickets);
    }
  }
  SupportMessage message = SupportMessage::from(answer);
  if (sent) message = message.withAttachmentBytes(std::move(sent));
  co_return message;
}

Task<SupportThread> SupportStore::supportThread(std::string ticketId) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  Task<api::ApiTicketThread> reading = service_.supportTicket(ticketId);
  api::ApiTicketThread answer = co_await std::move(reading);
  // Stores the ticket as answered, unread mark included. markRead then clears the mark in the
  // list, while the returned thread keeps it, so the caller can still see that it was unread on
  // opening.
  SupportThread thread{rememberTicket(answer.ticket, generation, alive), {}};
  if (alive && scope_.stillCurrent(generation)) {
    host_.ticketOpened(ticketId);
    if (thread.ticket.unread) markRead(thread.ticket);
  }
  thread.messages.reserve(answer.messages.size());
  for (const api::ApiTicketMessage& message : answer.messages) thread.messages.push_back(SupportMessage::from(message));
  co_return thread;
}

// Clears the mark in the list at once and tells the service in the background. If the service is
// known to take no read marks, the conversation stays unread as the service reports it.
void SupportStore::markRead(const SupportTicket& ticket) {
  if (!readKept_ || ticket.id.empty()) return;
  auto it = std::find_if(tickets_.begin(), tickets_.end(), [&](const SupportTicket& t) { return t.id == ticket.id; });
  if (it != tickets_.end()) it->unread = false;
  notify(SupportChanged::Topic::tickets);
  // The generation is fixed now, so an answer arriving in a later session is not merged into that
  // session's list.
  scope_.spawn("support", "read mark", sendRead(ticket.id, scope_.generation()));
}

Task<void> SupportStore::sendRead(std::string ticketId, std::uint64_t generation) {
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiTicket> answer;
  try {
    answer = co_await service_.markSupportTicketRead(ticketId);
  } catch (const api::ApiException& error) {
    // Other refusals are dropped and the flag stays up, so opening the conversation again while
    // the service still calls it unread sends another mark.
    if (alive && error.isRouteMissing()) readKept_ = false;
  }
  if (answer) rememberTicket(*answer, generation, alive);
}

// Shared end of solving, reopening and rating: waits for the request the caller built and merges
// the ticket it answers. A refusal passes through to the caller before the list is touched.
Task<SupportTicket> SupportStore::changeTicket(Task<api::ApiTicket> change) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::ApiTicket answer = co_await std::move(change);
  co_return rememberTicket(answer, generation, alive);
}

Task<SupportTicket> SupportStore::solveSupportTicket(std::string ticketId) {
  co_return co_await changeTicket(service_.solveSupportTicket(std::move(ticketId)));
}

Task<SupportTicket> SupportStore::reopenSupportTicket(std::string ticketId) {
  co_return co_await changeTicket(service_.reopenSupportTicket(std::move(ticketId)));
}

Task<SupportTicket> SupportStore::rateSupportTicket(std::string ticketId, std::int64_t score) {
  co_return co_await changeTicket(service_.rateSupportTicket(std::move(ticketId), score));
}

// ---- Attachments --------------------------------------------------------------------------------------------------

Task<std::optional<Bytes>> SupportStore::supportDocumentBytes(std::string ticketId,
                                                              models::SupportAttachment attachment) {
  // Bytes that are present but empty also count as known and make no request.
  if (attachment.bytes) co_return attachment.bytes;
  try {
    co_return co_await service_.supportDocument(std::move(ticketId), attachment.id, attachment.url);
  } catch (const api::ApiException&) {
    // Refusals are not recorded here, unlike in supportAttachmentBytes. Nothing of the store is
    // used after the wait, so no alive watch is needed.
    co_return std::nullopt;
  }
}

Task<std::optional<Bytes>> SupportStore::supportAttachmentBytes(std::string ticketId,
                                                                models::SupportAttachment attachment) {
  std::optional<Bytes> bytes;
  // Built before the request because both the refusal and the empty answer are recorded with these
  // keys; a refusal adds its status and code.
  std::map<std::string, std::string> keys{{"ticket", ticketId}, {"attachment", attachment.id}};
  const AliveWatch alive = scope_.watch();
  try {
    bytes = co_await service_.supportAttachment(ticketId, attachment.id, attachment.url);
  } catch (const api::ApiException& error) {
    if (!alive) co_return std::nullopt;  // its failure recorder went with the store
    keys["status"] = std::to_string(error.status());
    keys["code"] = error.code();
    record(std::current_exception(), keys, "ticket attachment fetch failed");
    co_return std::nullopt;
  }
  // Covers both no bytes and zero bytes. Nothing was thrown, so an exception is made just for the
  // record, and the answer goes back unchanged: none stays none, an empty vector stays empty.
  if (alive && (!bytes || bytes->empty())) {
    record(std::make_exception_ptr(std::runtime_error("empty attachment")), keys, "ticket attachment came back empty");
  }
  co_return bytes;
}

// ---- The chat contact ---------------------------------------------------------------------------------------------

Task<void> SupportStore::loadSupportContact() {
  // No generation is taken, since the contact is not tied to a session; it is enough that the
  // store is alive and the scope not disposed.
  const AliveWatch alive = scope_.watch();
  nlohmann::json answer;
  try {
    answer = co_await service_.supportContact();
  } catch (const api::ApiException& error) {
    // A missing route withdraws a contact shown earlier and notifies only if there was one. Other
    // refusals keep the contact as it is.
    if (alive && error.isRouteMissing() && contact_ && !scope_.disposed()) {
      contact_.reset();
      notify(SupportChanged::Topic::contact);
    }
    co_return;
  }
  if (!alive || scope_.disposed()) co_return;
  // For JSON that is not an object, find gives end(), so a null or array answer clears the contact
  // just as a missing "whatsapp" key does.
  auto whatsapp = answer.find("whatsapp");
  contact_ = whatsapp != answer.end() ? models::SupportWhatsApp::fromJson(*whatsapp) : std::nullopt;
  notify(SupportChanged::Topic::contact);
}

}  // namespace zelvo
