/*
 * Turns the account's sign-in sessions into the order and texts of a device list. The current time
 * is passed in, so a list drawn with one instant is consistent across its rows. Sorting takes the
 * sessions by value and moves them through a keyed copy into the result.
 */
#include "core/account/session_rules.h"

#include <algorithm>

namespace zelvo::account {

std::string lastSeenText(const api::ApiAccountSession& session, Instant now) {
  const std::optional<Instant> seen = session.lastSeenAt();
  if (!seen) return {};
  // The cast drops the fraction: 5 min 59 s counts as 5 and is still active. A last-seen instant
  // ahead of this clock gives zero or less and reads as active too.
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *seen).count();
  if (minutes < 6) return "Active now";
  if (minutes < 60) return "Last active " + std::to_string(minutes) + " min ago";
  // Whole units again: 90 minutes show as 1 h, 47 hours as 1 d.
  const auto hours = minutes / 60;
  if (hours >= 24) return "Last active " + std::to_string(hours / 24) + " d ago";
  return "Last active " + std::to_string(hours) + " h ago";
}

std::string activityLine(const api::ApiAccountSession& session, Instant now) {
  std::string line = lastSeenText(session, now);
  const std::optional<std::int64_t> signIns = session.signIns();
  // A single sign-in adds nothing and is left out; with no last-seen text either, the line is
  // empty.
  if (signIns && *signIns > 1) {
    if (!line.empty()) line += " · ";
    line += "Signed in " + std::to_string(*signIns) + " times";
  }
  return line;
}

std::vector<api::ApiAccountSession> sortedSessions(std::vector<api::ApiAccountSession> sessions) {
  // Each key is read once, before any comparison: a field of the wrong kind fails here, not inside the sort.
  struct Keyed {
    bool current;
    std::optional<Instant> activity;
    api::ApiAccountSession session;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(sessions.size());
  for (api::ApiAccountSession& session : sessions) {
    std::optional<Instant> activity = session.lastSeenAt();
    if (!activity) activity = session.createdAt();
    // Braced initialisers run left to right, so current() is read before the session is moved
    // from. Keep the session last.
    keyed.push_back({session.current(), activity, std::move(session)});
  }
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
    if (a.current != b.current) return a.current;
    if (a.activity.has_value() != b.activity.has_value()) return a.activity.has_value();
    // With neither instant known this is false both ways, a tie, and the stable sort keeps the
    // incoming order.
    return a.activity && *a.activity > *b.activity;
  });
  std::vector<api::ApiAccountSession> sorted;
  sorted.reserve(keyed.size());
  for (Keyed& entry : keyed) sorted.push_back(std::move(entry.session));
  return sorted;
}

std::optional<std::string> sessionsSubtitle(const std::optional<std::size_t>& count) {
  if (!count) return std::nullopt;
  if (*count == 1) return "Only this device";
  return std::to_string(*count) + " devices";
}

std::string othersSignedOutText(std::int64_t count) {
  return count == 1 ? "1 device signed out" : std::to_string(count) + " devices signed out";
}

}  // namespace zelvo::account
