#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::fakecloud {

class NotificationBook;

// A file sent with a support message, as the double received it.
struct DeskFile {
  std::string bytes;
  std::string filename;
  std::string contentType;
};

// The double's support conversations, per account. Every account starts with one solved, read conversation ("Slow
// start", id "tk_seed", the one its seeded notification names). Tickets carry their messages, unread flag, update
// time and severity; `staffReply` is the test hook for an answer of the support staff.
class SupportDesk {
 public:
  explicit SupportDesk(NotificationBook& notifications) : notifications_(notifications) {}

  // The account's tickets, most recently updated first, without their messages.
  nlohmann::json list(const std::string& account);
  // A ticket with its "messages"; none when the account has no such ticket.
  nlohmann::json* ticket(const std::string& account, const std::string& id);
  // A new ticket from the fields sent ("subject", "body", "category", "severity", "device_id", "invoice_id").
  nlohmann::json open(const std::string& account, const nlohmann::json& fields, std::optional<DeskFile> file);
  // The user's reply; gives the message.
  nlohmann::json reply(const std::string& account, const std::string& id, const std::string& body,
                       std::optional<DeskFile> file);
  // Support staff answered: the ticket turns unread and waits on the user, a "ticket.replied" notification is
  // stored and its realtime event pushed.
  void staffReply(const std::string& account, const std::string& id, const std::string& body);
  const DeskFile* file(const std::string& account, const std::string& id, const std::string& attachmentId);

  // The answer of GET /v1/support/contact; a "whatsapp" object with a number and a prepared message unless set.
  nlohmann::json contact = {{"email", "support@example.test"},
                            {"whatsapp", {{"number", "+1 555 010 0199"}, {"message", "Hello, I need help"}}}};

 private:
  struct Account {
    std::map<std::string, nlohmann::json> tickets;
    std::vector<std::string> order;  // ticket ids, most recently updated first
    std::map<std::string, DeskFile> files;  // "ticket/attachment"
  };
  Account& account(const std::string& id);
  void touch(Account& account, nlohmann::json& ticket);
  nlohmann::json message(const std::string& account, const std::string& ticketId, const std::string& author,
                         const std::string& body, std::optional<DeskFile> file);

  NotificationBook& notifications_;
  std::map<std::string, Account> accounts_;
  int serial_ = 0;
};

}  // namespace zelvo::fakecloud
