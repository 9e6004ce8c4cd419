/*
 * Keeps each account's notifications as a JSON array that is filled with starting rows on first
 * use. The other methods reach the rows through list(), so reading, adding or marking can each be
 * what creates them. New rows go in at the front, and page() sorts by creation time on top of
 * that. One serial number runs across all accounts.
 */
#include "cloud/notification_book.h"

#include <algorithm>
#include <vector>

#include "cloud/realtime_hub.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {

using Json = nlohmann::json;

namespace {

constexpr long long kHour = 3600;
constexpr long long kDay = 24 * kHour;

// A row without "read_at" counts as unread, just like one where it is null.
bool unread(const Json& row) { return !row.contains("read_at") || row["read_at"].is_null(); }

}  // namespace

Json& NotificationBook::list(const std::string& account) {
  auto [it, added] = rows_.try_emplace(account, Json::array());
  // The empty array is already in the map at this point, so the list() call inside keep finds it
  // and does not start filling again. Three of the five rows begin unread.
  if (added) {
    // Oldest first here; each keep lists its row first.
    keep(account, "invoice.paid", {{"amount_cents", 999}, {"description", "Pro, 1 month"}}, 9 * kDay, true);
    keep(account, "ticket.replied", {{"ticket_id", "tk_seed"}, {"subject", "Slow start"}}, 3 * kDay, true);
    keep(account, "root.maintenance", {{"window", "tonight"}}, 5 * kHour, false);
    keep(account, "share.received", {{"share_id", "sh_seed"}, {"device_name", "Team phone"}}, 2 * kHour, false);
    keep(account, "device.expiring", {{"device_id", "ph_work"}, {"device_name", "Work"}}, 20 * 60, false);
  }
  return it->second;
}

const Json& NotificationBook::rows(const std::string& account) { return list(account); }

std::string NotificationBook::keep(const std::string& account, const std::string& kind, Json payload,
                                   long long ageSeconds, bool read) {
  // This must come before the serial is raised: on a new book, the first add fills in nt_1 to nt_5
  // and its own row becomes nt_6.
  Json& rows = list(account);
  const std::string id = "nt_" + std::to_string(++serial_);
  Json row = {{"id", id},
              {"kind", kind},
              {"payload", std::move(payload)},
              {"created_at", isoFromNow(-ageSeconds)},
              {"read_at", read ? Json(isoFromNow(-ageSeconds / 2)) : Json(nullptr)}};
  rows.insert(rows.begin(), std::move(row));
  return id;
}

std::string NotificationBook::add(const std::string& account, const std::string& kind, Json payload) {
  // The payload is copied here because the event needs it too. The row is stored before the push,
  // so a client that reacts to the event can already find it.
  const std::string id = keep(account, kind, payload, 0, false);
  realtime_.push({{"type", "notification"}, {"notification_id", id}, {"kind", kind}, {"payload", payload}}, account);
  return id;
}

Json NotificationBook::page(const std::string& account, std::int64_t limit) {
  // Newest first, as the service lists them, also for rows kept with an age after newer ones.
  std::vector<const Json*> rows;
  for (const Json& row : list(account)) rows.push_back(&row);
  // The times are compared as text, which relies on isoFromNow writing them in one sortable form.
  // Rows with equal times keep their list order, the latest added first.
  std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
    return a->value("created_at", "") > b->value("created_at", "");
  });
  Json shown = Json::array();
  for (const Json* row : rows) {
    if (static_cast<std::int64_t>(shown.size()) >= limit) break;
    shown.push_back(*row);
  }
  // The unread count covers the whole account and not just the rows shown.
  return {{"notifications", shown}, {"unread_count", unreadCount(account)}, {"next_cursor", nullptr}};
}

std::int64_t NotificationBook::unreadCount(const std::string& account) {
  const Json& rows = list(account);
  return std::count_if(rows.begin(), rows.end(), unread);
}

int NotificationBook::markRead(const std::string& account, bool all, const std::vector<std::string>& ids) {
  int marked = 0;
  for (Json& row : list(account)) {
    // Rows already read keep their first reading time and are not counted again. Ids that match no
    // row are ignored.
    if (!unread(row)) continue;
    if (!all && std::find(ids.begin(), ids.end(), row.value("id", "")) == ids.end()) continue;
    row["read_at"] = isoFromNow(0);
    ++marked;
  }
  return marked;
}

}  // namespace zelvo::fakecloud
