/*
 * Stores each account's support tickets as JSON objects, with a separate list of ids for their
 * order and a map for attached files. Access goes through account(), which creates and seeds the
 * desk on first use. A new message is built by message(), which also files its attachment; the
 * caller then appends it to the ticket and calls touch() to refresh the time and the order.
 * Because messages are numbered from the stored conversation, each must be appended before the
 * next is built.
 */
#include "cloud/support_desk.h"

#include <algorithm>

#include "cloud/notification_book.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {

using Json = nlohmann::json;

SupportDesk::Account& SupportDesk::account(const std::string& id) {
  // try_emplace inserts only when the id is new, so the seed ticket is written once and later
  // changes to it survive.
  auto [it, added] = accounts_.try_emplace(id);
  if (added) {
    Json ticket = {{"id", "tk_seed"},
                   {"number", 1001},
                   {"subject", "Slow start"},
                   {"status", "solved"},
                   {"category", "device"},
                   {"severity", "normal"},
                   {"created_at", isoFromNow(-4 * 24 * 3600)},
                   {"updated_at", isoFromNow(-3 * 24 * 3600)},
                   {"unread", false},
                   {"messages",
                    {{{"id", "msg_1"}, {"author", "user"}, {"body", "My phone takes minutes to start."},
                      {"created_at", isoFromNow(-4 * 24 * 3600)}},
                     {{"id", "msg_2"}, {"author", "agent"}, {"body", "We moved it to a faster host."},
                      {"created_at", isoFromNow(-3 * 24 * 3600)}}}}};
    it->second.tickets["tk_seed"] = std::move(ticket);
    it->second.order.push_back("tk_seed");
  }
  return it->second;
}

// Stamps the ticket and moves its id to the front: touching "a" in [b, a] gives [a, b]. Erasing
// first keeps each id in the list once; for a ticket just being opened the erase removes nothing.
void SupportDesk::touch(Account& account, Json& ticket) {
  ticket["updated_at"] = isoFromNow(0);
  const std::string id = ticket["id"].get<std::string>();
  std::erase(account.order, id);
  account.order.insert(account.order.begin(), id);
}

Json SupportDesk::list(const std::string& accountId) {
  Account& desk = account(accountId);
  Json tickets = Json::array();
  for (const std::string& id : desk.order) {
    // A copy, so that dropping the messages leaves the stored conversation whole.
    Json ticket = desk.tickets.at(id);
    ticket.erase("messages");
    tickets.push_back(std::move(ticket));
  }
  return tickets;
}

Json* SupportDesk::ticket(const std::string& accountId, const std::string& id) {
  Account& desk = account(accountId);
  auto it = desk.tickets.find(id);
  return it == desk.tickets.end() ? nullptr : &it->second;
}

Json SupportDesk::message(const std::string& accountId, const std::string& ticketId, const std::string& author,
                          const std::string& body, std::optional<DeskFile> file) {
  // Numbered by their place in the conversation.
  const Json* ticket = this->ticket(accountId, ticketId);
  // The seed ticket holds two messages, so its next one is "msg_3" and a file sent with it
  // "att_3". While open() is still building a ticket, the lookup finds nothing and the place is 1.
  const std::string place = std::to_string(ticket ? (*ticket)["messages"].size() + 1 : 1);
  Json message = {{"id", "msg_" + place}, {"author", author}, {"body", body}, {"created_at", isoFromNow(0)}};
  if (file) {
    const std::string attachmentId = "att_" + place;
    message["attachment"] = {{"id", attachmentId},
                             {"filename", file->filename},
                             {"content_type", file->contentType},
                             {"size_bytes", file->bytes.size()},
                             {"url", "/v1/support/tickets/" + ticketId + "/attachments/" + attachmentId}};
    // Attachment ids repeat between tickets, so the key carries the ticket id too. The move comes
    // last because the JSON above still reads the file's name, type and size.
    account(accountId).files[ticketId + "/" + attachmentId] = std::move(*file);
  }
  return message;
}

Json SupportDesk::open(const std::string& accountId, const Json& fields, std::optional<DeskFile> file) {
  Account& desk = account(accountId);
  // The serial is shared by all accounts, so two accounts never open tickets with the same id.
  const std::string id = "tk_" + std::to_string(++serial_);
  Json ticket = {{"id", id},
                 {"number", 1000 + serial_},
                 {"subject", fields.value("subject", "")},
                 {"status", "open"},
                 {"category", fields.value("category", "other")},
                 {"severity", fields.value("severity", "normal")},
                 {"created_at", isoFromNow(0)},
                 {"unread", false},
                 {"messages", Json::array()}};
  for (const char* key : {"device_id", "invoice_id"})
    if (fields.contains(key)) ticket[key] = fields[key];
  ticket["messages"].push_back(message(accountId, id, "user", fields.value("body", ""), std::move(file)));
  // touch() sets "updated_at", so it has to run before the ticket is copied into the map;
  // otherwise the stored ticket would lack it.
  touch(desk, ticket);
  desk.tickets[id] = ticket;
  // Only the returned value loses its messages; the map already has its own copy.
  ticket.erase("messages");
  return ticket;
}

Json SupportDesk::reply(const std::string& accountId, const std::string& id, const std::string& body,
                        std::optional<DeskFile> file) {
  Account& desk = account(accountId);
  // at() throws for an unknown id, so callers check with ticket() first. The reference stays valid
  // while message() looks the account up again, since map entries do not move.
  Json& ticket = desk.tickets.at(id);
  Json sent = message(accountId, id, "user", body, std::move(file));
  ticket["messages"].push_back(sent);
  ticket["status"] = "waiting_admin";
  touch(desk, ticket);
  return sent;
}

void SupportDesk::staffReply(const std::string& accountId, const std::string& id, const std::string& body) {
  Account& desk = account(accountId);
  Json& ticket = desk.tickets.at(id);
  ticket["messages"].push_back(message(accountId, id, "agent", body, std::nullopt));
  ticket["unread"] = true;
  ticket["status"] = "waiting_user";
  touch(desk, ticket);
  notifications_.add(accountId, "ticket.replied", {{"ticket_id", id}, {"subject", ticket.value("subject", "")}});
}

const DeskFile* SupportDesk::file(const std::string& accountId, const std::string& id,
                                  const std::string& attachmentId) {
  Account& desk = account(accountId);
  auto it = desk.files.find(id + "/" + attachmentId);
  // The pointer leads into the account's map and stays valid when more files are added.
  return it == desk.files.end() ? nullptr : &it->second;
}

}  // namespace zelvo::fakecloud
