// Support tickets, their conversation and attachments, and the contact details.
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/bytes_client.h"
#include "core/api/clients/support_client.h"
#include "core/api/endpoint_helpers.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The ticket id goes through pathSegment, while `rest` is appended as it stands. A caller that
// puts an id into `rest` must therefore pass it through pathSegment itself, as attachmentAddress
// does.
std::string ticketPath(const std::string& ticketId, std::string_view rest = {}) {
  return "/v1/support/tickets/" + pathSegment(ticketId) + std::string(rest);
}

// Creating, marking read, rating, solving and reopening a ticket share this: each of their answers
// is unwrapped at "ticket" before the ApiTicket is built.
ApiTicket ticketOf(Json answer) { return ApiTicket(endpoint::wrapped(std::move(answer), "ticket")); }

// An absolute address is used as it is (it may be on another host); a relative one is on the API.
std::string attachmentAddress(const std::string& base, const std::string& ticketId, const std::string& attachmentId,
                              const std::string& address) {
  // Judged by the prefix alone, so http and https both match.
  if (address.starts_with("http")) return address;
  // The two are joined with nothing in between, so the slash has to come from the base or the
  // address.
  if (!address.empty()) return base + address;
  // With no address given, the two ids are enough to build one, each through pathSegment on its
  // own.
  return base + ticketPath(ticketId, "/attachments/" + pathSegment(attachmentId));
}

}  // namespace

// Without an attachment the fields go as a JSON object, with one as the text parts of a multipart upload.
Task<Json> SupportClient::sendTicketFields(std::string path, Fields fields, std::optional<Attachment> attachment) {
  if (!attachment) {
    // The ordered type keeps the members in the order of `fields`. A name listed twice would keep
    // its first place and take the last value, since operator[] overwrites.
    OrderedJson body = OrderedJson::object();
    for (const auto& [name, value] : fields) body[name] = value;
    RequestOptions options = endpoint::withBody(std::move(body));
    co_return co_await core_.request("POST", path, options);
  }
  BytesClient::UploadOptions options;
  options.contentType = std::move(attachment->contentType);
  options.fields = std::move(fields);
  // The upload may run more than once after a token renewal. That works because the source is
  // opened afresh for each attempt instead of being consumed by the first.
  co_return co_await bytes_.upload(path, "attachment", std::move(attachment->source), std::move(options));
}

Task<std::vector<ApiTicket>> SupportClient::supportTickets() {
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", "/v1/support/tickets", options));
  co_return answer.readEachView<ApiTicket>("tickets");
}

Task<ApiTicketThread> SupportClient::supportTicket(std::string ticketId) {
  RequestOptions options;
  // Unlike the calls that return an ApiTicket, this passes the whole answer on, without unwrapping
  // a "ticket" member here.
  co_return ApiTicketThread::fromAnswer(shareJson(co_await core_.request("GET", ticketPath(ticketId), options)));
}

Task<ApiTicket> SupportClient::createSupportTicket(NewTicket ticket, std::optional<Attachment> attachment) {
  // These four go out even when empty. Every value is a string, because the same list has to serve
  // as JSON members or as multipart text parts.
  Fields fields{{"subject", ticket.subject},
                {"body", ticket.body},
                {"category", ticket.category},
                {"severity", ticket.severity}};
  // An absent optional leaves its field out altogether instead of sending it empty. The phone's id
  // travels under the name "device_id".
  if (ticket.phoneId) fields.emplace_back("device_id", *ticket.phoneId);
  if (ticket.invoiceId) fields.emplace_back("invoice_id", *ticket.invoiceId);
  co_return ticketOf(co_await sendTicketFields("/v1/support/tickets", std::move(fields), std::move(attachment)));
}

Task<ApiTicketMessage> SupportClient::replyToSupportTicket(std::string ticketId, std::string body,
                                                           std::optional<Attachment> attachment) {
  Fields fields{{"body", body}};
  Json answer = co_await sendTicketFields(ticketPath(ticketId, "/messages"), std::move(fields), std::move(attachment));
  // The caller gets the new message alone; the ticket itself has to be read again to see any
  // change in it.
  co_return ApiTicketMessage(endpoint::wrapped(std::move(answer), "message"));
}

Task<ApiTicket> SupportClient::markSupportTicketRead(std::string ticketId) {
  RequestOptions options;
  co_return ticketOf(co_await core_.request("POST", ticketPath(ticketId, "/read"), options));
}

Task<ApiTicket> SupportClient::rateSupportTicket(std::string ticketId, std::int64_t score) {
  // The score goes as a JSON number, unlike the ticket fields, which are all strings.
  RequestOptions options = endpoint::withBody({{"score", score}});
  co_return ticketOf(co_await core_.request("POST", ticketPath(ticketId, "/rate"), options));
}

Task<ApiTicket> SupportClient::solveSupportTicket(std::string ticketId) {
  RequestOptions options;
  co_return ticketOf(co_await core_.request("POST", ticketPath(ticketId, "/solve"), options));
}

Task<ApiTicket> SupportClient::reopenSupportTicket(std::string ticketId) {
  RequestOptions options;
  co_return ticketOf(co_await core_.request("POST", ticketPath(ticketId, "/reopen"), options));
}

Task<Json> SupportClient::supportContact() {
  RequestOptions options;
  co_return co_await core_.request("GET", "/v1/support/contact", options);
}

Task<std::optional<Bytes>> SupportClient::supportAttachment(std::string ticketId, std::string attachmentId,
                                                            std::string address) {
  // The key names the kept picture in images_ and does not depend on the address when there is an
  // attachment id: ticket 7 with attachment 3 gives "ticket:7:3". Without an id the address stands
  // in, so that two such pictures of one ticket do not share an entry.
  const std::string key = "ticket:" + ticketId + ":" + (attachmentId.empty() ? address : attachmentId);
  BytesClient::ImageFetch how;
  how.accept = "image/png, image/jpeg, image/webp, image/*";
  co_return co_await bytes_.fetchImage(key, attachmentAddress(core_.baseUrl(), ticketId, attachmentId, address), how);
}

Task<std::optional<Bytes>> SupportClient::supportDocument(std::string ticketId, std::string attachmentId,
                                                          std::string address) {
  // The prefix differs from the one for pictures, so erasing "ticket-doc:7:3" below leaves a
  // picture kept as "ticket:7:3" alone.
  const std::string key = "ticket-doc:" + ticketId + ":" + attachmentId;
  BytesClient::ImageFetch how;
  how.accept = "*/*";
  std::optional<Bytes> document;
  // fetchImage keeps the bytes of an answer that has an ETag, so the entry is erased afterwards on
  // both ways out. A failure then goes on to the caller unchanged.
  try {
    document =
        co_await bytes_.fetchImage(key, attachmentAddress(core_.baseUrl(), ticketId, attachmentId, address), how);
  } catch (...) {
    bytes_.images_.erase(key);
    throw;
  }
  // Documents are never kept in memory nor revalidated.
  bytes_.images_.erase(key);
  co_return document;
}

}  // namespace zelvo::api
