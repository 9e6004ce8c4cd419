#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::fakecloud {

struct StreamSession {
  std::string id;
  std::string accountId;
  std::string deviceId;
  bool background = false;
  std::vector<std::string> tickets;  // every ticket issued for it, newest last

  const std::string& ticket() const { return tickets.back(); }
};

// Stream sessions and the admission tickets that the gateway checks. A ticket stays good until its session is
// closed; renewing adds a new one.
class StreamSessions {
 public:
  const StreamSession& create(std::string accountId, std::string deviceId, bool background);
  // A new ticket for the session, or std::nullopt when the session is not there (or not the account's).
  const StreamSession* reissue(std::string_view accountId, std::string_view sessionId);
  bool close(std::string_view accountId, std::string_view sessionId);

  const StreamSession* find(std::string_view sessionId) const;
  const std::vector<StreamSession>& all() const { return sessions_; }

  // A ticket for a phone outside any session, for tests that dial the gateway directly.
  std::string issueTicket(std::string deviceId);
  std::optional<std::string> deviceForTicket(std::string_view ticket) const;

 private:
  StreamSession* findMutable(std::string_view accountId, std::string_view sessionId);
  std::string newTicket();

  std::vector<StreamSession> sessions_;
  std::vector<std::pair<std::string, std::string>> looseTickets_;  // ticket, device id
  unsigned next_ = 0;
};

}  // namespace zelvo::fakecloud
