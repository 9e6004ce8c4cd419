// The notifications: the list and its badge, read marks, settling, the system tray, tapped pushes and the push token.
#include "core/state/notifications_store.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/inert_adapters.h"
#include "core/state/notification_wording.h"
#include "core/state/phone_merge.h"
#include "core/state/realtime_effects.h"
#include "core/state/realtime_streams.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::AppNotification;

namespace {

// The platform's tray, which keeps nothing here.
class PlatformTray final : public NotificationTray {
 public:
  void clear(const std::vector<std::string>& ids, bool everything) override { tray_.clear(ids, everything); }
  void clearAll() override { tray_.clearAll(); }

 private:
  PushTray tray_;
};

// One tray serves the whole process. It is built at the first call and lives until exit, so the
// plain pointer a store takes to it in its constructor stays valid.
PlatformTray& platformTray() {
  static PlatformTray tray;
  return tray;
}

// Rows of kinds under "root." are the service's own and never shown; they still count in its badge.
bool shown(const api::ApiNotification& notification) {
  const nlohmann::json& json = notification.json();
  auto kind = json.is_object() ? json.find("kind") : json.end();
  // Hides a row only when its kind is a string starting with "root."; a row with no kind, or with
  // a kind of another type, is shown.
  return !(json.is_object() && kind != json.end() && kind->is_string() &&
           kind->get<std::string>().starts_with("root."));
}

// A payload that is not an object gives none. A missing key reaches idIn as a null pointer, so
// absent and unusable values are both decided there.
std::optional<std::string> pushId(const PushPayload& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find(key);
  return idIn(it == payload.end() ? nullptr : &*it);
}

// The first of a row's transfer, share, ticket and phone ids.
std::optional<std::string> subjectOf(const AppNotification& row) {
  // The order matters: a row with both a transfer and a phone is about the transfer. resolvePush
  // tries a payload's keys in the same order, and the two must stay in step or a push will not
  // match its row.
  if (row.transferId) return row.transferId;
  if (row.shareId) return row.shareId;
  if (row.ticketId) return row.ticketId;
  return row.deviceId;
}

}  // namespace

// The listeners capture this, so their subscriptions are kept in the store's own subscriptions_.
NotificationsStore::NotificationsStore(SessionScope& scope, NotificationService& service, NotificationsHost& host,
                                       RealtimeStreams& realtime)
    : scope_(scope), service_(service), host_(host), tray_(&platformTray()) {
  subscriptions_.push_back(scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); }));
  subscriptions_.push_back(realtime.notifications().listen([this](const api::NotificationEvent& event) {
    // Settles from the event's own payload first, so the expiry rows of a renewed phone turn read
    // at once instead of waiting for the reload to answer.
    settledBy(event.kind, event.payload);
    loadNotificationsSoon();
  }));
  subscriptions_.push_back(realtime.billing().listen([this](const api::BillingEvent& event) {
    if (event.kind == "subscription.renewed" || event.kind == "subscription.extended") resolveRenewal(event.deviceId);
  }));
  subscriptions_.push_back(realtime.unknown().listen([this](const api::UnknownEvent& event) {
    // Read marks made elsewhere arrive on the stream of unknown events, so they are picked out by
    // type and the whole message is handed on for parsing.
    if (event.type == "notification.read" || event.type == "notifications.read") readElsewhere(event.message);
  }));
}

Clock& NotificationsStore::clock() const { return scope_.clock(); }

void NotificationsStore::notify(NotificationsChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(NotificationsChanged{topic});
}

// Clears the list but leaves unreadBadge_ as it is; forgetIdentity resets that separately.
// Listeners hear of it only if there was something to clear.
void NotificationsStore::onSessionEnded() {
  listLoad_.forget();
  const bool changed = !notifications_.empty() || loaded_ || listFailed_;
  notifications_.clear();
  loaded_ = false;
  listFailed_ = false;
  if (changed) notify(NotificationsChanged::Topic::list);
}

// -1 means the service's count is not known, which differs from 0: unreadCount then falls back to
// counting rows, and nothingUnread stays false.
void NotificationsStore::forgetIdentity() {
  if (unreadBadge_ == -1) return;
  unreadBadge_ = -1;
  notify(NotificationsChanged::Topic::badge);
}

// ---- The list ---------------------------------------------------------------------------------------------------

bool NotificationsStore::notificationListPending() const { return scope_.signedIn() && !loaded_; }

int NotificationsStore::unreadCount() const {
  // Rows without an id were made here and are not part of the service's count, so they are left
  // out.
  const auto rows = static_cast<int>(std::count_if(notifications_.begin(), notifications_.end(),
                                                   [](const AppNotification& row) { return row.unread && row.id; }));
  if (unreadBadge_ < 0) return rows;
  if (!loaded_) return unreadBadge_;
  // The badge also counts hidden "root." rows, so the listed rows cap it: a badge of 3 with two
  // unread rows shown gives 2. Before the list is loaded there is nothing to compare with, and the
  // badge is returned as it stands.
  return std::min(unreadBadge_, rows);
}

// An unknown badge does not count as nothing unread, even with an empty list; clearTray relies on
// this before it clears everything.
bool NotificationsStore::nothingUnread() const { return unreadBadge_ >= 0 && unreadCount() == 0; }

// Does nothing once the list is loaded. A failed load leaves loaded_ false, so the next call tries
// again.
Task<void> NotificationsStore::ensureNotificationList() {
  if (!scope_.signedIn() || loaded_) co_return;
  const Future<void> load = listLoad_.join(
      scope_.token(), [this] { return runListLoad(); }, &scope_.work());
  co_await load;
}

Task<void> NotificationsStore::runListLoad() {
  // Drops the failed mark before the request, so that listeners see a retry as pending and not as
  // still failed.
  if (listFailed_) {
    listFailed_ = false;
    notify(NotificationsChanged::Topic::list);
  }
  std::string failure;
  try {
    co_await loadNotifications();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure.empty()) co_return;
  debugLog("notifications", "list not read (" + failure + ")");
  // A failure counts only while the session lives and the list is still missing; another reload
  // may have filled it during the wait, and that list must not be marked failed.
  if (scope_.signedIn() && !scope_.disposed() && !loaded_) {
    listFailed_ = true;
    notify(NotificationsChanged::Topic::list);
  }
}

Task<void> NotificationsStore::loadNotifications() {
  // Taken before the wait: if the session changes meanwhile, the answer belongs to the earlier one
  // and is dropped.
  const std::uint64_t generation = scope_.generation();
  api::NotificationPage page = co_await service_.notifications(kListSize);
  if (!scope_.stillCurrent(generation)) co_return;
  takeNotifications(page);
}

void NotificationsStore::loadNotificationsSoon() {
  if (!scope_.signedIn() || scope_.disposed()) return;
  scope_.spawn("notifications", "reload", loadNotifications());
}

Task<void> NotificationsStore::loadNotificationBadge() {
  const std::uint64_t generation = scope_.generation();
  api::NotificationPage page = co_await service_.notifications(0);
  // If the list was loaded during the wait, its count is kept and this answer is ignored.
  if (!scope_.stillCurrent(generation) || loaded_) co_return;
  if (!page.notifications.empty()) {
    takeNotifications(page);
  } else if (page.unreadCount > 0) {
    // A positive count may consist partly or wholly of hidden rows, which only the list can tell,
    // so the list is read too. With a count of zero loaded_ stays false and the list is still read
    // when it is asked for.
    co_await loadNotifications();
  } else {
    unreadBadge_ = 0;
    notify(NotificationsChanged::Topic::badge);
  }
}

Task<void> NotificationsStore::refresh() {
  if (loaded_) {
    co_await loadNotifications();
  } else {
    co_await loadNotificationBadge();
  }
}

void NotificationsStore::takeNotifications(const api::NotificationPage& page) {
  const WordingFacts facts{.now = clock().now(),
                           .phone = [this](const std::string& id) { return host_.phone(id); },
                           .balanceCents = host_.balanceCents()};
  // Rows made on this computer stay first: the service never lists them.
  std::vector<AppNotification> rows;
  for (const AppNotification& row : notifications_) {
    if (!row.id) rows.push_back(row);
  }
  for (const api::ApiNotification& notification : page.notifications) {
    if (shown(notification)) rows.push_back(mapNotification(notification, facts));
  }
  notifications_ = std::move(rows);
  // Set together with the badge before notify and settleTray, because unreadCount and
  // nothingUnread read both.
  loaded_ = true;
  listFailed_ = false;
  // The clamp keeps a negative count from being stored as -1, which would mean unknown, and a huge
  // one from overflowing int.
  unreadBadge_ = static_cast<int>(std::clamp<std::int64_t>(page.unreadCount, 0, INT32_MAX));
  notify(NotificationsChanged::Topic::list);
  settleTray();
}

// Without an id the row survives reloads in takeNotifications, stays out of unreadCount and is
// never sent to the service as read.
void NotificationsStore::addLocal(AppNotification row) {
  row.id.reset();
  notifications_.insert(notifications_.begin(), std::move(row));
  notify(NotificationsChanged::Topic::list);
}

// ---- Read marks -------------------------------------------------------------------------------------------------

void NotificationsStore::sendRead(bool all, std::vector<std::string> ids) {
  // The lambda captures nothing on purpose: its closure is gone when sendRead returns, while the
  // coroutine may still run. Parameters live in the coroutine's own frame; the service is held by
  // reference and must outlive the task.
  auto send = [](NotificationService& service, bool all, std::vector<std::string> ids) -> Task<void> {
    std::string failure;
    try {
      co_await service.markNotificationsRead(all, std::move(ids));
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Never retried: the row stays read here whatever the answer.
    if (!failure.empty()) debugLog("notifications", "not marked read (" + failure + ")");
  };
  scope_.spawn("notifications", "read mark", send(service_, all, std::move(ids)));
}

void NotificationsStore::markNotificationRead(const AppNotification& row) {
  // The caller may pass the listed row itself or a copy. A copy is found by id, or by full
  // equality when the row was made here and has none.
  auto at = std::find_if(notifications_.begin(), notifications_.end(), [&row](const AppNotification& listed) {
    return &listed == &row || (row.id ? listed.id == row.id : listed == row);
  });
  // Copied because row may refer into notifications_, and a listener called by notify could change
  // that list before the id is used for the tray.
  const std::optional<std::string> id = row.id;
  if (at != notifications_.end() && at->unread) {
    at->unread = false;
    if (id) {
      // The guard leaves 0 and the unknown -1 untouched.
      if (unreadBadge_ > 0) --unreadBadge_;
      sendRead(false, {*id});
    }
    notify(NotificationsChanged::Topic::list);
  }
  clearTray(id ? std::vector<std::string>{*id} : std::vector<std::string>{});
}

void NotificationsStore::markAllNotificationsRead() {
  for (AppNotification& row : notifications_) row.unread = false;
  unreadBadge_ = 0;
  sendRead(true, {});
  notify(NotificationsChanged::Topic::list);
  clearWholeTray();
}

void NotificationsStore::notificationsViewed() { clearWholeTray(); }

// Matching rows that are already read still have their tray entries cleared, but only those that
// were unread are sent to the service. alsoIds names tray entries that may have no row yet.
void NotificationsStore::resolveNotifications(const std::function<bool(const AppNotification&)>& match,
                                              std::vector<std::string> alsoIds) {
  std::vector<std::string> trayIds = std::move(alsoIds);
  std::vector<std::string> forService;
  bool changed = false;
  for (AppNotification& row : notifications_) {
    if (!match(row)) continue;
    if (row.id) trayIds.push_back(*row.id);
    if (!row.unread) continue;
    row.unread = false;
    changed = true;
    if (row.id) forService.push_back(*row.id);
    if (unreadBadge_ > 0) --unreadBadge_;
  }
  if (!forService.empty()) sendRead(false, std::move(forService));
  if (changed) notify(NotificationsChanged::Topic::list);
  clearTray(trayIds);
}

// A renewal answers the expiry and failed payment rows of that one phone; its rows of other kinds
// keep their state.
void NotificationsStore::resolveRenewal(const std::string& deviceId) {
  if (deviceId.empty()) return;
  resolveNotifications([&deviceId](const AppNotification& row) {
    return (row.kind == "device.expiring" || row.kind == "device.expired" || row.kind == "payment.failed") &&
           row.deviceId == deviceId;
  });
}

void NotificationsStore::settledBy(const std::string& kind, const nlohmann::json& payload) {
  if (kind != "subscription.renewed" && kind != "subscription.renewed_by_guest") return;
  if (std::optional<std::string> phone = payloadDeviceId(payload)) resolveRenewal(*phone);
}

void NotificationsStore::forgetPhone(const std::string& deviceId) {
  // The rows are removed, not marked read, and the badge is left alone. With the list loaded,
  // unreadCount follows through its cap: a badge of 3 and three unread rows becomes 2 when one of
  // them goes.
  const auto removed = std::erase_if(notifications_, [&deviceId](const AppNotification& row) {
    return row.deviceId && *row.deviceId == deviceId;
  });
  if (removed > 0) notify(NotificationsChanged::Topic::list);
}

// Applies marks the service already knows about, so nothing is sent back to it.
void NotificationsStore::readElsewhere(const nlohmann::json& data) {
  const ReadElsewhere read = readElsewhereOf(data);
  if (read.empty()) return;
  bool changed = false;
  for (AppNotification& row : notifications_) {
    if (!row.unread) continue;
    if (!read.all && (!row.id || std::find(read.ids.begin(), read.ids.end(), *row.id) == read.ids.end())) continue;
    row.unread = false;
    if (unreadBadge_ > 0) --unreadBadge_;
    changed = true;
  }
  // Unread notifications outside the list are covered as well, so the badge goes to 0 even if the
  // loop changed no row or the count was unknown.
  if (read.all && unreadBadge_ != 0) {
    unreadBadge_ = 0;
    changed = true;
  }
  if (changed) notify(NotificationsChanged::Topic::list);
  if (read.all) {
    clearWholeTray();
  } else {
    clearTray({});
  }
}

// ---- The tray ---------------------------------------------------------------------------------------------------

bool NotificationsStore::trayIsOurs() const { return !host_.othersRemembered(); }

std::vector<std::string> NotificationsStore::rowIds(bool readOnly) const {
  std::vector<std::string> ids;
  for (const AppNotification& row : notifications_) {
    if (row.id && (!readOnly || !row.unread)) ids.push_back(*row.id);
  }
  return ids;
}

void NotificationsStore::clearTray(const std::vector<std::string>& ids) {
  // Everything may go only when no other account is remembered and the badge is known to leave
  // nothing unread; otherwise just the given ids are cleared.
  tray_->clear(ids, trayIsOurs() && nothingUnread());
}

void NotificationsStore::clearWholeTray() {
  if (trayIsOurs()) {
    tray_->clearAll();
  } else {
    // The tray may hold entries of other remembered accounts, so only the ids of the listed rows
    // are cleared.
    tray_->clear(rowIds(false), false);
  }
}

void NotificationsStore::settleTray() {
  if (!pendingPushes_.empty()) {
    const std::vector<std::string> listed = rowIds(false);
    std::vector<PushPayload> settled;
    // Pushes whose row has now arrived are taken out first and resolved afterwards, since
    // resolving notifies listeners and should not happen while pendingPushes_ is being edited.
    std::erase_if(pendingPushes_, [&](const PushPayload& payload) {
      const std::optional<std::string> id = pushId(payload, "notification_id");
      if (!id || std::find(listed.begin(), listed.end(), *id) == listed.end()) return false;
      settled.push_back(payload);
      return true;
    });
    for (const PushPayload& payload : settled) resolvePush(payload, false);
  }
  clearTray(rowIds(true));
}

// ---- Pushes -----------------------------------------------------------------------------------------------------

void NotificationsStore::resolvePush(const PushPayload& payload, bool remember) {
  const std::optional<std::string> id = pushId(payload, "notification_id");
  const std::string kind = pushId(payload, "kind").value_or("");
  std::optional<std::string> subject;
  for (const char* key : {"transfer_id", "share_id", "ticket_id", "device_id"}) {
    if ((subject = pushId(payload, key))) break;
  }
  // Found out before resolving, as a listener may change the list during it. An unlisted push is
  // kept so that settleTray can mark its row read once a reload brings it.
  const bool listed = id && std::any_of(notifications_.begin(), notifications_.end(),
                                        [&id](const AppNotification& row) { return row.id == id; });
  resolveNotifications(
      [&](const AppNotification& row) {
        // Besides the row with the push's own id, rows of the same kind about the same subject are
        // resolved too, so one tap can settle several.
        if (id && row.id == id) return true;
        return !kind.empty() && subject && row.kind == kind && subjectOf(row) == subject;
      },
      id ? std::vector<std::string>{*id} : std::vector<std::string>{});
  if (listed || !remember || !id) return;
  // The store holds at most kPendingPushes of these; the oldest makes room for the newest.
  if (pendingPushes_.size() >= kPendingPushes) pendingPushes_.erase(pendingPushes_.begin());
  pendingPushes_.push_back(payload);
}

// More than a lookup: it also marks the push's rows read and clears their tray entries, even when
// the payload names no phone.
std::optional<std::string> NotificationsStore::deviceIdFromPush(const PushPayload& payload) {
  resolvePush(payload, true);
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find("device_id");
  if (it == payload.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

void NotificationsStore::openFromPush(std::optional<std::string> accountId,
                                      std::optional<api::AppLinkTarget> target) {
  // With no current account, a named account counts as different. The switch then stays in
  // pushSwitch_ until followPushSwitch runs, and a later push for another account replaces it.
  if (accountId && !accountId->empty() && accountId != host_.accountId()) {
    pushSwitch_.emplace(std::move(*accountId), std::move(target));
    if (scope_.signedIn() && host_.accountId()) scope_.spawn("push", "switch", followPushSwitch());
    return;
  }
  if (target) host_.openLater(std::move(*target));
}

Task<void> NotificationsStore::followPushSwitch() {
  if (!pushSwitch_) co_return;
  auto [accountId, target] = std::move(*pushSwitch_);
  // Emptied before the wait, so a second call meanwhile finds nothing and does not switch twice.
  pushSwitch_.reset();
  if (accountId != host_.accountId() && host_.remembers(accountId)) co_await host_.switchAccount(accountId);
  if (target) host_.openLater(std::move(*target));
}

Task<void> NotificationsStore::registerPushToken(std::string token, std::string platform) {
  if (token.empty()) co_return;
  // Kept before the sign-in check, so that flushPushToken can send it later.
  pushToken_ = token;
  if (!scope_.signedIn()) {
    debugLog("push", "token held until sign-in");
    co_return;
  }
  // Skips a token already registered in this session or on its way. The generation is compared
  // because a new session must register the same token again.
  if ((token == pushTokenSent_ && scope_.generation() == pushTokenGeneration_) || token == pushTokenSending_) {
    co_return;
  }
  pushTokenSending_ = token;
  const AliveWatch alive = scope_.watch();
  // Not written once the store has gone with its app state.
  struct Release {
    // Runs on every way out, exceptions included. It clears the mark only if it still holds this
    // token, as a newer one may have replaced it during a wait.
    std::optional<std::string>& sending;
    std::string token;
    AliveWatch alive;
    ~Release() {
      if (alive && sending == token) sending.reset();
    }
  } release{pushTokenSending_, token, alive};
  co_await host_.openingIdle();
  // During the wait the store may have gone, the user signed out or a newer token arrived. alive
  // comes first because the other checks touch members.
  if (!alive || !scope_.signedIn() || pushToken_ != token) co_return;
  const std::uint64_t generation = scope_.generation();
  std::optional<std::string> refusal;
  try {
    co_await service_.registerPushToken(platform, token);
  } catch (const api::ApiException& error) {
    // The token itself is never written down.
    refusal = std::to_string(error.status()) + " " + error.code();
  }
  if (!alive) co_return;
  if (refusal) {
    debugLog("push", "server refused the token (" + *refusal + ")");
    // pushTokenSent_ is left unchanged, so a later call tries this token again.
    co_return;
  }
  const bool changed = pushTokenSent_ != token;
  pushTokenSent_ = token;
  pushTokenGeneration_ = generation;
  debugLog("push", "token registered with the server");
  // The other accounts are told only of a token that differs from the last one sent; registering
  // the same one again after a new sign-in stops here.
  if (changed) scope_.spawn("push", "other accounts", host_.registerPushForOthers(platform, token));
}

Task<void> NotificationsStore::flushPushToken() {
  if (!pushToken_) co_return;
  const std::string token = *pushToken_;
  co_await registerPushToken(token);
}

}  // namespace zelvo
