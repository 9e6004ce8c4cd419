/*
 * Keeps streaming sessions in one vector and tickets that belong to no session in a second list,
 * and turns a ticket back into a device id by scanning both. Sessions and tickets draw their
 * numbers from one shared counter. Lookups made for an account need both the session id and its
 * owner to match. The pointers and references handed out point into the vector, so a later create
 * or close can invalidate them.
 */
#include "cloud/stream_sessions.h"

#include <glib.h>

#include <algorithm>

namespace zelvo::fakecloud {

std::string StreamSessions::newTicket() {
  // Three numbers of eight hex digits make 24 characters, and the 25th holds the terminator.
  char random[25];
  g_snprintf(random, sizeof random, "%08x%08x%08x", g_random_int(), g_random_int(), g_random_int());
  // The counter keeps tickets distinct even if the random part should repeat.
  return "tkt_" + std::to_string(++next_) + "_" + random;
}

const StreamSession& StreamSessions::create(std::string accountId, std::string deviceId, bool background) {
  StreamSession session;
  // The first create on a fresh object yields "ses_1" and a ticket starting "tkt_2_", because the
  // ticket takes the next number.
  session.id = "ses_" + std::to_string(++next_);
  session.accountId = std::move(accountId);
  session.deviceId = std::move(deviceId);
  session.background = background;
  // StreamSession::ticket() calls back() on this vector, so a session must never be stored without
  // a ticket.
  session.tickets.push_back(newTicket());
  sessions_.push_back(std::move(session));
  return sessions_.back();
}

StreamSession* StreamSessions::findMutable(std::string_view accountId, std::string_view sessionId) {
  const auto it = std::ranges::find_if(
      sessions_, [&](const StreamSession& s) { return s.id == sessionId && s.accountId == accountId; });
  return it == sessions_.end() ? nullptr : &*it;
}

const StreamSession* StreamSessions::reissue(std::string_view accountId, std::string_view sessionId) {
  StreamSession* session = findMutable(accountId, sessionId);
  if (session) session->tickets.push_back(newTicket());
  return session;
}

bool StreamSessions::close(std::string_view accountId, std::string_view sessionId) {
  // The tickets live inside the session, so erasing it also ends them for deviceForTicket. A
  // second close of the same session returns false.
  return std::erase_if(sessions_, [&](const StreamSession& s) {
           return s.id == sessionId && s.accountId == accountId;
         }) > 0;
}

const StreamSession* StreamSessions::find(std::string_view sessionId) const {
  const auto it = std::ranges::find(sessions_, sessionId, &StreamSession::id);
  return it == sessions_.end() ? nullptr : &*it;
}

std::string StreamSessions::issueTicket(std::string deviceId) {
  std::string ticket = newTicket();
  looseTickets_.emplace_back(ticket, std::move(deviceId));
  return ticket;
}

std::optional<std::string> StreamSessions::deviceForTicket(std::string_view ticket) const {
  // Every ticket of a session is searched, not just the newest, so one issued before a reissue
  // still finds its device.
  for (const StreamSession& session : sessions_)
    if (std::ranges::find(session.tickets, ticket) != session.tickets.end()) return session.deviceId;
  for (const auto& [known, device] : looseTickets_)
    if (known == ticket) return device;
  return std::nullopt;
}

}  // namespace zelvo::fakecloud
