// The phone list: loading page by page, detail lanes, the merge into the list, lookups and the snapshot.
#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::CloudPhone;

namespace {

// Reads the account's phones from the service and keeps devices_ in step with them. loadDevices
// gathers the pages, merges them through upsert and removes phones the answer lacks; phones that
// came without a subscription go to readDetails, whose queue is worked off by four lanes calling
// syncDevice. Until the service answers, showStoredDevices may fill the list from the copy
// keepDeviceList saved, and storedListAccount_ marks that state. loadDevices and syncDevice note
// sessionGeneration_ before they wait on the service and give up if the session has changed since.
constexpr int kDetailLanes = 4;
constexpr auto kStoredListPatience = std::chrono::seconds(15);
// The stored list is worth showing only when it is faster than the service.
constexpr auto kStoredListLimit = std::chrono::milliseconds(400);

// The service names a missing phone "device_not_found"; "not_found" is its general form.
bool phoneMissing(const api::ApiException& error) { return error.isDeviceNotFound() || error.isNotFound(); }

std::optional<api::ApiSubscription> subscriptionIn(const api::ApiDevice& device) {
  auto it = device.json().find("subscription");
  if (it == device.json().end() || !it->is_object()) return std::nullopt;
  return api::ApiSubscription(*it);
}

}  // namespace

// Gathers all pages before touching devices_, so a page that fails leaves the shown list as it was
// and the error goes to the caller.
Task<void> AppState::loadDevices() {
  if (supportOnly()) co_return;
  const std::uint64_t generation = sessionGeneration_;
  if (api_->accessNeedsRenewing()) {
    co_await api_->ensureFreshAccess();
    if (supportOnly() || !stillCurrent(generation)) co_return;
  }
  std::vector<api::ApiDevice> collected;
  std::unordered_set<std::string> ids;
  std::unordered_set<std::string> cursors;
  std::optional<std::string> cursor;
  while (true) {
    api::Page<api::ApiDevice> page = co_await api_->devices(cursor);
    for (api::ApiDevice& device : page.items) {
      // Pages can overlap when the list shifts between two requests: a, b followed by b, c is
      // collected as a, b, c. The set also tells later which shown phones the answer lacks.
      if (ids.insert(device.id()).second) collected.push_back(std::move(device));
    }
    // A cursor seen before would page for ever.
    if (!page.nextCursor || page.nextCursor->empty() || !cursors.insert(*page.nextCursor).second) break;
    cursor = page.nextCursor;
  }
  if (!stillCurrent(generation) || supportOnly()) co_return;

  std::vector<std::string> needDetail;
  for (const api::ApiDevice& device : collected) {
    std::optional<api::ApiSubscription> subscription = subscriptionIn(device);
    upsert(device, subscription, false, true);
    if (!subscription) needDetail.push_back(device.id());
  }
  std::vector<std::string> gone;
  for (const CloudPhone& phone : devices_) {
    if (!ids.count(phone.id)) gone.push_back(phone.id);
  }
  for (const std::string& id : gone) {
    goneDevices_.insert(id);
    // The phone pictures drop the list picture kept for this account here.
  }
  std::erase_if(devices_, [&ids](const CloudPhone& phone) { return !ids.count(phone.id); });
  // Cleared together with setting devicesLoaded_ and before the listeners run, since the wait in
  // storedDevicesAnswered ends on either.
  storedListAccount_.reset();
  devicesLoaded_ = true;
  devicesFailed_ = false;
  keepDeviceList();
  notifyListeners();
  readDetails(needDetail);
}

Task<void> AppState::loadDevicesWhole() {
  co_await loadDevices();
  // detailReads_ is empty when no phone needed details; otherwise it may be a round an earlier
  // call began, which has taken this load's ids into its queue.
  if (detailReads_) co_await *detailReads_;
}

Task<void> AppState::refreshDevices() {
  if (!signedIn_ || refreshingDevices_) co_return;
  // Incidents reload here without being awaited once the learn area lands.
  refreshingDevices_ = true;
  // The flag is cleared by a destructor so that a failed load, which leaves by exception, does not
  // block later refreshes.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{refreshingDevices_};
  co_await loadDevicesWhole();
}

Task<void> AppState::refresh() {
  if (!signedIn_) {
    co_await sleepFor(std::chrono::milliseconds(700));
    notifyListeners();
    co_return;
  }
  // Notifications, invitations, ownership offers and support tickets reload beside the list once their areas land.
  try {
    co_await loadDevicesWhole();
  } catch (const api::ApiException&) {
    // pull to refresh shows the list it has
  }
}

void AppState::readDetails(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    // An id still waiting is not queued twice; one a lane has already taken can be queued again
    // for a fresh read.
    if (std::find(detailQueue_.begin(), detailQueue_.end(), id) == detailQueue_.end()) detailQueue_.push_back(id);
  }
  // A running round needs no second start: its lanes look at the queue again after each phone and
  // so reach the ids just added.
  if (detailQueue_.empty() || detailReads_) return;
  Completer<void> done;
  detailReads_ = done.future();
  spawn("phones", "detail reads", runDetailLanes(std::move(done)), alive_.token());
}

Task<void> AppState::runDetailLanes(Completer<void> done) {
  std::vector<Future<void>> ends;
  for (int i = 0; i < kDetailLanes; ++i) {
    Completer<void> end;
    ends.push_back(end.future());
    spawn("phones", "detail lane", detailLane(std::move(end)), alive_.token());
  }
  for (Future<void>& end : ends) co_await end;
  // Reset before done completes, so whoever waited on the round finds none running and can start
  // another.
  detailReads_.reset();
  // loadDevices may have skipped saving because phones were still marked listed, so it is tried
  // again after the details.
  if (signedIn_ && !disposed_) keepDeviceList();
  done.complete();
}

Task<void> AppState::detailLane(Completer<void> end) {
  while (!detailQueue_.empty() && !disposed_) {
    std::string id = detailQueue_.front();
    // Taken off the queue before the wait, so that another lane running meanwhile gets the next id
    // instead of this one.
    detailQueue_.erase(detailQueue_.begin());
    std::string failure;
    try {
      co_await syncDevice(id);
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (!failure.empty()) debugLog("phones", "no detail for " + id + " (" + failure + ")");
  }
  end.complete();
}

Task<void> AppState::syncDevice(std::string id, bool handedOver) {
  if (supportOnly()) co_return;
  const std::uint64_t generation = sessionGeneration_;
  std::optional<api::ApiDeviceDetail> detail;
  bool notFound = false;
  try {
    detail = co_await api_->device(id);
  } catch (const api::ApiException& error) {
    if (!phoneMissing(error)) co_return;  // the record stays as it was
    notFound = true;
  }
  if (!stillCurrent(generation)) co_return;
  if (notFound) {
    if (deviceOrNull(id)) {
      (handedOver ? handedOverDevices_ : goneDevices_).insert(id);
      std::erase_if(devices_, [&id](const CloudPhone& phone) { return phone.id == id; });
      notifyListeners();
    }
    co_return;
  }
  api::ApiDevice device = detail->device();
  if (device.deleting()) {
    // Has to come before forget, which takes the phone out of the list and would make this test
    // fail.
    if (deviceOrNull(id)) goneDevices_.insert(id);
    forget(id);
    co_return;
  }
  upsert(device, detail->subscription(), true);
  notifyListeners();
}

Task<bool> AppState::ensureDevice(std::string id) {
  // A phone from the stored copy or from the list alone does not count as known, so its details
  // are read first.
  if (const CloudPhone* phone = deviceOrNull(id); phone && !phone->fromSnapshot && !phone->listed) co_return true;
  std::optional<api::ApiDeviceDetail> detail;
  try {
    detail = co_await api_->device(id);
  } catch (const api::ApiException& error) {
    if (phoneMissing(error) || error.status() == 403) co_return false;
    throw;
  }
  api::ApiDevice device = detail->device();
  if (!signedIn_ || disposed_ || device.deleting()) co_return false;
  upsert(device, detail->subscription(), true);
  notifyListeners();
  co_return true;
}

// Merges one answer into the list and returns the stored record. The reference points into
// devices_ and holds until the list next grows, shrinks or is replaced.
const CloudPhone& AppState::upsert(const api::ApiDevice& device, std::optional<api::ApiSubscription> subscription,
                                   bool detail, bool listed) {
  const std::string id = device.id();
  auto at = phoneAt(id);
  const CloudPhone* old = at == devices_.end() ? nullptr : &*at;
  MergeNotes notes;
  PhoneAnswer answer{device, std::move(subscription), detail, listed};
  CloudPhone phone = mergePhone(old, answer, catalogue(), viewerSeeded_, appClock().now(), notes);
  if (notes.lacksModel) serviceCarriesModel_ = false;
  if (notes.lacksStream) serviceCarriesStream_ = false;
  if (notes.carriesSchedule) serviceCarriesRestartSchedule_ = *notes.carriesSchedule;
  // Sharing maps "pending_transfer" to the phone's outgoing ownership offer here; the phone pictures drop the
  // stored list picture (dropStoredListPicture), queue the new thumbnail (fetchPreview) and load the last screen.
  if (at == devices_.end()) {
    // push_back may move the whole vector, so the new record is reached through back() and not
    // through at.
    devices_.push_back(std::move(phone));
    return devices_.back();
  }
  *at = std::move(phone);
  return *at;
}

std::vector<CloudPhone>::iterator AppState::phoneAt(const std::string& id) {
  return std::find_if(devices_.begin(), devices_.end(), [&id](const CloudPhone& phone) { return phone.id == id; });
}

// The cast just reuses the search in phoneAt and changes nothing. The pointer goes into devices_,
// so look the phone up again after a co_await.
const CloudPhone* AppState::deviceOrNull(const std::string& id) const {
  auto at = const_cast<AppState*>(this)->phoneAt(id);
  return at == devices_.end() ? nullptr : &*at;
}

const CloudPhone& AppState::device(const std::string& id) const {
  if (const CloudPhone* phone = deviceOrNull(id)) return *phone;
  throw std::out_of_range("no phone " + id + " in the list");
}

void AppState::markUsed(const std::string& id) {
  auto at = phoneAt(id);
  if (at == devices_.end()) return;
  // lastUsed is a running number, not a time: with 3, 7 and 5 in the list, marking the first makes
  // it 8.
  std::int64_t highest = 0;
  for (const CloudPhone& phone : devices_) highest = std::max(highest, phone.lastUsed);
  at->lastUsed = highest + 1;
  notifyListeners();
}

std::vector<CloudPhone> AppState::byRecentlyUsed() const {
  std::vector<CloudPhone> sorted = devices_;
  // Equal times keep the list's own order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CloudPhone& a, const CloudPhone& b) { return a.lastUsed > b.lastUsed; });
  return sorted;
}

bool AppState::phoneSettled(const CloudPhone& phone) const {
  return !phone.fromSnapshot && !phone.listed && !catalogueAwaited();
}

void AppState::forget(const std::string& id) {
  // Provisioning timers, the stored list picture, file transfers, installs, shares and the phone's notifications
  // are dropped here by their areas.
  std::erase_if(devices_, [&id](const CloudPhone& phone) { return phone.id == id; });
  notifyListeners();
}

Task<void> AppState::forgetDeviceList() {
  std::vector<std::string> accounts;
  auto add = [&accounts](const std::optional<std::string>& account) {
    // The signed-in account, the stored list's and the token's can be the same one, so each is
    // forgotten once.
    if (account && std::find(accounts.begin(), accounts.end(), *account) == accounts.end()) {
      accounts.push_back(*account);
    }
  };
  add(accountId_);
  add(storedListAccount_);
  if (api_->currentTokens()) add(api_->currentTokens()->accountId);
  std::vector<Future<void>> removals;
  for (const std::string& account : accounts) {
    api_->keptAnswers().forget(account);
    removals.push_back(deviceListStore_.forget(account));
    // The list-picture cache forgets the account here.
  }
  for (Future<void>& removal : removals) co_await removal;
}

void AppState::keepDeviceList() {
  std::optional<std::string> account = sessionAccount();
  if (!account || borrowedSession()) return;
  // One phone still marked listed stops the save, so the earlier copy stays until the details are
  // in.
  if (std::any_of(devices_.begin(), devices_.end(), [](const CloudPhone& phone) { return phone.listed; })) return;
  deviceListStore_.save(*account, byRecentlyUsed(), appClock().now());
}

Task<void> AppState::showStoredDevices(std::string account) {
  if (supportOnly() || borrowedSession()) co_return;
  const std::uint64_t generation = sessionGeneration_;
  std::vector<CloudPhone> stored;
  try {
    stored = co_await withTimeout(kStoredListLimit, deviceListStore_.read(account, appClock().now()));
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
    // A slow read counts as nothing stored: the service's answer is on its way.
  }
  if (stored.empty() || !stillCurrent(generation) || !devices_.empty()) co_return;
  // An empty list can also be the service's answer, and old phones must not reappear over it.
  if (devicesLoaded_ && !devicesFailed_) co_return;
  devices_ = std::move(stored);
  storedListAccount_ = std::move(account);
  // The phone pictures read each phone's last screen and kept list picture here.
  notifyListeners();
}

Task<void> AppState::storedDevicesAnswered() {
  if (!storedListAccount_ || devicesLoaded_) co_return;
  Completer<void> answered;
  ScopedConnection watch = addListener([this, answered]() mutable {
    if (!answered.isCompleted() && (!storedListAccount_ || devicesLoaded_)) answered.complete();
  });
  try {
    co_await withTimeout(kStoredListPatience, awaitFuture(answered.future()));
  } catch (const Cancelled& cancelled) {
    // Running out of patience returns normally, so the caller must not take the return as proof
    // that the service answered.
    if (!cancelled.timedOut()) throw;
  }
}

}  // namespace zelvo
