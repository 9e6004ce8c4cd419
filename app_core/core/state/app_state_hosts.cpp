// What the app state lends its account, its groups, its viewer support and its phone warm-up: views of the
// session, and the three moments the warm-up is told of (the end of a session, a sign-out that continues, dispose).
#include <algorithm>

#include "core/api/cloud_phone_api.h"
#include "core/state/app_state_warmup_view.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"

namespace zelvo {

// Connects the parts of the app state. The nested views hold the state by reference and pass calls
// on to its stores, so groups, warm-up, viewer, sharing, files, notifications and support reach
// phones or each other without holding those stores. The AppState methods between them carry news
// the other way, such as a known account, a suspension or a phone's pending transfer. Resuming a
// session has a fixed order: recall the kept suspension, begin the scope, show the stored phones,
// then start the bootstrap.
const std::vector<models::CloudPhone>& AppState::GroupsView::devices() const { return state_.phones_.devices(); }

// A list that still comes from the stored copy, marked by storedListAccount, does not count as the
// service's answer.
bool AppState::GroupsView::devicesAnswered() const {
  const PhonesStore& phones = state_.phones_;
  return phones.devicesLoaded() && !phones.devicesFailed() && !phones.storedListAccount();
}

void AppState::followPhonesForGroups() {
  groupsFollow_ = phones_.changes().listen([this](const PhonesChanged& change) {
    // A change of single phones' fields moves no phone in or out of a group.
    const std::size_t count = phones_.devices().size();
    const bool answered = groupsView_.devicesAnswered();
    // With three phones seen before, a change naming one phone is passed over while the count is
    // still three and the answered state is the same; a fourth phone, or a change naming no phone,
    // reaches the groups.
    if (!change.ids.empty() && count == groupsSeenPhones_ && answered == groupsSeenAnswered_) return;
    groupsSeenPhones_ = count;
    groupsSeenAnswered_ = answered;
    groups_.sourcesChanged();
  });
}

std::optional<models::CloudPhone> AppState::WarmupView::deviceOrNull(const std::string& id) const {
  const models::CloudPhone* phone = state_.phones_.deviceOrNull(id);
  if (!phone) return std::nullopt;
  // Returned as a copy, so the warm-up's record stays intact when the phone store changes its
  // list; ViewerView hands out a pointer instead.
  return *phone;
}

ScopedConnection AppState::WarmupView::listen(std::function<void()> changed) {
  // Which phones changed is dropped here, so the warm-up has to look up what it follows each time
  // changed is called.
  return state_.phones_.changes().listen([changed = std::move(changed)](const PhonesChanged&) { changed(); });
}

const models::CloudPhone* AppState::ViewerView::deviceOrNull(const std::string& id) const {
  return state_.phones_.deviceOrNull(id);
}

const std::vector<models::CloudPhone>& AppState::ViewerView::devices() const { return state_.phones_.devices(); }

const std::vector<models::Region>& AppState::ViewerView::regions() const { return state_.catalogue_.regions(); }

Task<void> AppState::ViewerView::updateDeviceStream(std::string phoneId, api::StreamSettingsChange change) {
  co_await state_.phones_.updateDeviceStream(std::move(phoneId), std::move(change));
}

void AppState::ViewerView::unlocked(const std::string& phoneId) { state_.phones_.unlocked(phoneId); }

std::shared_ptr<const api::PasskeyAuthenticator> AppState::ViewerView::defaultPasskeys() const {
  return AccountStore::defaultPasskeyAuthenticator(state_.account_.accountEmail());
}

const models::CloudPhone* AppState::SharingView::deviceOrNull(const std::string& id) const {
  return state_.phones_.deviceOrNull(id);
}

void AppState::SharingView::setShareCount(const std::string& phoneId, std::int64_t count) {
  state_.phones_.editDevice(phoneId, [count](models::CloudPhone& phone) { phone.shareCount = count; });
}

Task<void> AppState::SharingView::loadDevices() { co_await state_.phones_.loadDevices(); }

void AppState::SharingView::syncDeviceSoon(const std::string& id, bool handedOver) {
  // Started as work of the scope and not awaited, so the caller goes on before the phone has been
  // read again.
  state_.scope_.spawn("sharing", "re-read " + id, state_.phones_.syncDevice(id, handedOver));
}

void AppState::SharingView::settleNotifications(NotificationMatch match) {
  state_.notifications_.resolveNotifications(match);
}

void AppState::pendingTransferRead(const std::string& id, const std::optional<api::ApiTransfer>& transfer) {
  sharing_.takePendingTransfer(id, transfer);
}

void AppState::shareLeft(const std::string& shareId) { sharing_.dropInvitations(shareId); }

std::optional<std::string> AppState::FilesView::listedPhoneName(const std::string& phoneId) const {
  const models::CloudPhone* phone = state_.phones_.deviceOrNull(phoneId);
  if (!phone) return std::nullopt;
  return phone->name;
}

void AppState::FilesView::addStorageUsed(const std::string& phoneId, std::int64_t bytes) {
  state_.phones_.addStorageUsed(phoneId, bytes);
}

// A row of this computer: never sent to the service, so the unread count it reports stays as it is.
void AppState::FilesView::addLocalNotification(models::AppNotification row) {
  state_.notifications_.addLocal(std::move(row));
}

bool AppState::NotificationsView::remembers(const std::string& accountId) const {
  const std::vector<api::ParkedAccount>& others = state_.account_.others();
  return std::any_of(others.begin(), others.end(),
                     [&accountId](const api::ParkedAccount& other) { return other.id == accountId; });
}

Task<void> AppState::NotificationsView::switchAccount(std::string accountId) {
  co_await state_.account_.switchAccount(std::move(accountId));
}

Task<void> AppState::NotificationsView::openingIdle() { co_await state_.pictureWait(); }

Task<void> AppState::NotificationsView::registerPushForOthers(std::string platform, std::string token) {
  co_await state_.account_.registerPushForOthers(std::move(platform), std::move(token));
}

const models::CloudPhone* AppState::NotificationsView::phone(const std::string& id) const {
  return state_.phones_.deviceOrNull(id);
}

Task<void> AppState::refreshBeside() {
  const CancellationToken token = scope_.token();
  // All four loads are started before the first wait and share one token, so they run side by side
  // and the slowest sets the time.
  std::vector<Future<void>> beside{scope_.start("notifications", notifications_.refresh(), token),
                                   scope_.start("sharing", sharing_.loadInvitations(), token),
                                   scope_.start("sharing", sharing_.loadOwnershipOffers(), token),
                                   scope_.start("support", support_.loadSupportTickets(), token)};
  for (Future<void>& load : beside) {
    // The try sits inside the loop so that one list's failed request does not end the wait for the
    // others; errors of other kinds, such as cancellation, leave at once.
    try {
      co_await load;
    } catch (const api::ApiException&) {
      // each list keeps what it showed
    }
  }
}

void AppState::SupportView::ticketOpened(const std::string& ticketId) {
  state_.notifications_.resolveNotifications(
      [&ticketId](const models::AppNotification& row) { return row.ticketId == ticketId; });
}

void AppState::accountKnown(const std::string& id) {
  phones_.accountKnown(id);
  groups_.sourcesChanged();
}

void AppState::accountTagged() {
  if (notifications_.pushSwitchWaiting()) scope_.spawn("push", "switch", notifications_.followPushSwitch());
}

void AppState::accountRead(std::optional<api::ApiSuspension> suspension) {
  if (suspension) {
    enterSupportOnly(std::move(*suspension));
  } else if (supportOnly()) {
    leaveSupportOnly();
  }
}

Task<void> AppState::sessionResumed(std::string accountId) {
  const AliveWatch alive = scope_.watch();
  // Read before suspension_ is overwritten: a session that loses its suspension must be announced
  // as well as one that gains it, while none before and none now stays silent.
  const bool wasSuspended = suspension_.has_value();
  std::optional<api::ApiSuspension> kept = co_await suspensionRecord_.recall(accountId);
  // The state may have gone during either wait, so alive is asked after each one before a member
  // is touched.
  if (!alive) co_return;
  suspension_ = std::move(kept);
  scope_.begin();
  if (wasSuspended || suspension_) notify(SessionChanged::Topic::supportOnly);
  co_await phones_.showStoredDevices(accountId);
  if (!alive) co_return;
  startBootstrap("accounts");
}

void AppState::goHome(std::string message) {
  if (toHome) toHome(std::move(message));
}

Future<void> AppState::forgetKept(const std::string& account) {
  api_->forgetAnswers(account);
  return phones_.forgetKept(account);
}

void AppState::forgetRemoved(const std::string& account) {
  suspensionRecord_.remember(account, std::nullopt);
  wallet_.forgetKeptPress(account);
}

void AppState::identityForgotten() { notifications_.forgetIdentity(); }

std::vector<std::string> AppState::pendingWork() const {
  std::vector<std::string> names = scope_.work().pendingNames();
  // Asks the pointer and not warmups(), which would create the warm-ups merely to report that they
  // have no work.
  if (warmups_) {
    std::vector<std::string> warming = warmups_->work().pendingNames();
    names.insert(names.end(), warming.begin(), warming.end());
  }
  return names;
}

PhoneWarmups& AppState::warmups() {
  if (!warmups_) {
    // The view is built first and kept as a member because PhoneWarmups is given a reference to it
    // and must not outlive it.
    warmupView_ = std::make_unique<WarmupView>(*this);
    warmups_ = std::make_unique<PhoneWarmups>(*warmupView_, scope_.clock());
  }
  return *warmups_;
}

}  // namespace zelvo
