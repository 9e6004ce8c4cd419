// The phone list: loading page by page, detail lanes, the merge into the list, lookups, the snapshot and the steps
// the session and the viewer take on the list.
#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/api/cloud_phone_api.h"
#include "core/state/phones_store.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/startup_steps.h"

namespace zelvo {

using models::CloudPhone;

namespace {

constexpr int kDetailLanes = 4;
// The longest `storedDevicesAnswered` waits for the service to confirm or replace the stored list.
constexpr auto kStoredListPatience = std::chrono::seconds(15);
// The stored list is worth showing only when it is faster than the service.
constexpr auto kStoredListLimit = std::chrono::milliseconds(400);

// The service names a missing phone "device_not_found"; "not_found" is its general form.
bool phoneMissing(const api::ApiException& error) { return error.isDeviceNotFound() || error.isNotFound(); }

// None means the list row carried no subscription object, and `loadDevices` then queues a detail
// read for that phone.
std::optional<api::ApiSubscription> subscriptionIn(const api::ApiDevice& device) {
  auto it = device.json().find("subscription");
  if (it == device.json().end() || !it->is_object()) return std::nullopt;
  return api::ApiSubscription(*it);
}

}  // namespace

PhonesStore::PhonesStore(SessionScope& scope, api::CloudPhoneApi& api, PhonesHost& host, CatalogueStore& catalogue,
                         LocalSettings& local, RealtimeStreams& realtime)
    : scope_(scope), api_(&api), host_(host), catalogue_(catalogue), local_(local), deviceListStore_(api.localStore()) {
  pictures_.screens = api::ScreenCache::forHost(scope_.clock());
  subscriptions_.push_back(scope_.ended().listen([this](const SessionEnded&) { endSession(); }));
  subscriptions_.push_back(catalogue_.changes().listen([this](const CatalogueChanged& change) {
    if (change.topic == CatalogueChanged::Topic::catalogue) applyCatalogue();
  }));
  subscriptions_.push_back(realtime.deviceStates().listen([this](const auto& event) { onDeviceState(event); }));
  subscriptions_.push_back(realtime.deviceProgress().listen([this](const auto& event) { onDeviceProgress(event); }));
  subscriptions_.push_back(realtime.deviceMetrics().listen([this](const auto& event) { onDeviceMetrics(event); }));
  subscriptions_.push_back(realtime.notifications().listen([this](const auto& event) { onNotification(event); }));
  subscriptions_.push_back(realtime.billing().listen([this](const auto& event) { onBilling(event); }));
  // State events may have been missed while the stream was down, so the list is loaded afresh.
  subscriptions_.push_back(realtime.reconnected().listen([this](const RealtimeReconnected&) {
    if (!host_.supportOnly()) reloadDevicesSoon();
  }));
}

// Does nothing once the scope is disposed, so late steps may call it. Changes to the whole list
// are announced without ids.
void PhonesStore::notify(std::vector<std::string> ids) {
  if (!scope_.disposed()) changes_.emit(PhonesChanged{std::move(ids)});
}

// Emptying the queue lets each detail lane end after the read it has in hand.
void PhonesStore::dispose() {
  detailQueue_.clear();
  queuedDetails_.clear();
  provisionTimers_.clear();
}

void PhonesStore::endSession() {
  storedListAccount_.reset();
  detailQueue_.clear();
  queuedDetails_.clear();
  endPictureSession();
  devicesLoaded_ = false;
  devicesFailed_ = false;
  // The index is left as it is: `phoneAt` checks every hit against the list and rebuilds when they
  // disagree.
  devices_.clear();
  goneDevices_.clear();
  handedOverDevices_.clear();
  notify();
}

void PhonesStore::applyCatalogue() {
  // The load time serves as a version: a repeated event for a catalogue already applied changes
  // nothing.
  if (catalogue_.catalogLoadedAt() == catalogueApplied_) return;
  catalogueApplied_ = catalogue_.catalogLoadedAt();
  const CatalogueLookup lookup = catalogue_.lookup();
  for (CloudPhone& phone : devices_) {
    phone.plan = lookup.planFor(phone.plan.id);
    phone.region = lookup.regionFor(phone.region.code);
  }
}

// Loaded and failed together mean that the waiting is over without an answer. `showStoredDevices`
// may still fill an empty list in this state.
void PhonesStore::showLoadFailed() {
  devicesLoaded_ = true;
  devicesFailed_ = true;
  notify();
}

// Returns to waiting for an answer; the phones in the list stay.
void PhonesStore::unsettle() {
  devicesLoaded_ = false;
  devicesFailed_ = false;
  notify();
}

// Removes only rows that still come from the snapshot; rows the service has answered since are
// kept.
void PhonesStore::accountKnown(const std::string& account) {
  if (!storedListAccount_ || *storedListAccount_ == account) return;
  // The stored list shown was another account's.
  std::erase_if(devices_, [](const CloudPhone& phone) { return phone.fromSnapshot; });
  storedListAccount_.reset();
}

Future<void> PhonesStore::forgetKept(const std::string& account) {
  listPictures().forget(account);
  return deviceListStore_.forget(account);
}

// The steps that can throw on a bad row run before `appendPhone`, so a refused row leaves the list
// unchanged.
bool PhonesStore::seedViewerPhone(const nlohmann::json& row) {
  try {
    CloudPhone phone = phoneFromSnapshot(row);
    if (row.is_object() && row.value("streamFixed", false)) serviceCarriesStream_ = false;
    appendPhone(std::move(phone));
    viewerSeeded_ = true;
    return true;
  } catch (const std::exception& error) {
    debugLog("viewer", std::string("viewer window: snapshot not usable (") + error.what() + ")");
    return false;
  }
}

void PhonesStore::unlocked(const std::string& id) {
  if (lockedDevices_.erase(id) > 0) notify(id);
}

// Collects every page before touching the list, so a page that fails throws with the shown list
// intact. Phones missing from the full answer are then removed, and rows without a subscription
// get a detail read.
Task<void> PhonesStore::loadDevices() {
  if (host_.supportOnly()) co_return;
  // Taken before the first wait. A different generation afterwards means the answer belongs to an
  // earlier session and must not be merged.
  const std::uint64_t generation = scope_.generation();
  if (api_->accessNeedsRenewing()) {
    co_await api_->ensureFreshAccess();
    if (host_.supportOnly() || !scope_.stillCurrent(generation)) co_return;
  }
  std::vector<api::ApiDevice> collected;
  std::unordered_set<std::string> ids;
  std::unordered_set<std::string> cursors;
  std::optional<std::string> cursor;
  while (true) {
    api::Page<api::ApiDevice> page = co_await api_->devices(cursor);
    for (api::ApiDevice& device : page.items) {
      // A phone can appear on two pages when the list shifts between requests; the first one is
      // kept.
      if (ids.insert(device.id()).second) collected.push_back(std::move(device));
    }
    // A cursor seen before would page for ever.
    if (!page.nextCursor || page.nextCursor->empty() || !cursors.insert(*page.nextCursor).second) break;
    cursor = page.nextCursor;
  }
  if (!scope_.stillCurrent(generation) || host_.supportOnly()) co_return;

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
    // Noted as gone before the rows are erased below.
    goneDevices_.insert(id);
    dropListPicture(id);
  }
  std::erase_if(devices_, [&ids](const CloudPhone& phone) { return !ids.count(phone.id); });
  // These fields are set before `notify`, because the listener in `storedDevicesAnswered` tests
  // them on that event.
  storedListAccount_.reset();
  devicesLoaded_ = true;
  devicesFailed_ = false;
  startupStep("phones answered");
  keepDeviceList();
  notify();
  // Comes last, so the list is shown without waiting for the details.
  readDetails(needDetail);
}

// Lasts until the detail reads are done too, so `refresh` and `refreshDevices` end with whole
// records rather than bare rows.
Task<void> PhonesStore::loadDevicesWhole() {
  // A catalogue that never loaded is asked for again beside the list, so that its phones settle.
  std::optional<Future<void>> catalogue;
  if (catalogue_.catalogFailed()) catalogue = scope_.start("phones", catalogue_.ensureCatalogue());
  co_await loadDevices();
  if (detailReads_) co_await *detailReads_;
  if (catalogue) co_await *catalogue;
}

Task<void> PhonesStore::refreshDevices() {
  // A call made while another is loading returns at once instead of starting a second load.
  if (!scope_.signedIn() || refreshingDevices_) co_return;
  host_.incidentsDue(false);
  refreshingDevices_ = true;
  // Lowers the flag however the coroutine ends. Left raised after a failed load, it would block
  // every later call.
  const ResetWhileAlive clear(refreshingDevices_, false, scope_.watch());
  co_await loadDevicesWhole();
}

Task<void> PhonesStore::refresh() {
  if (!scope_.signedIn()) {
    // Signed out, the call takes 700 ms and notifies, but asks the service nothing.
    co_await sleepFor(std::chrono::milliseconds(700), scope_.clock());
    notify();
    co_return;
  }
  // Invitations, ownership offers and support tickets join the notifications beside the list once their areas land.
  host_.incidentsDue(true);
  // Started before the list is awaited, so both run side by side.
  const Future<void> beside = scope_.start("phones", host_.refreshBeside());
  try {
    co_await loadDevicesWhole();
  } catch (const api::ApiException&) {
    // pull to refresh shows the list it has
  }
  try {
    co_await beside;
  } catch (const api::ApiException&) {
    // and the rows it has
  }
}

// `queuedDetails_` mirrors the queue, so an id waits there at most once. Ids added while reads are
// running join the same queue instead of starting more lanes.
void PhonesStore::readDetails(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (queuedDetails_.insert(id).second) detailQueue_.push_back(id);
  }
  if (detailQueue_.empty() || detailReads_) return;
  Completer<void> done;
  // Set before the spawn because `runDetailLanes` resets it at its end. The other way round, a run
  // that ended at once would leave it set and stop later reads from starting.
  detailReads_ = done.future();
  scope_.spawn("phones", "detail reads", runDetailLanes(std::move(done)));
}

Task<void> PhonesStore::runDetailLanes(Completer<void> done) {
  std::vector<Future<void>> ends;
  // With 10 queued phones, four are read at once and each lane takes the next id as it finishes.
  for (int i = 0; i < kDetailLanes; ++i) {
    Completer<void> end;
    ends.push_back(end.future());
    scope_.spawn("phones", "detail lane", detailLane(std::move(end)));
  }
  for (Future<void>& end : ends) co_await end;
  // Cleared before `done` completes, so whoever wakes up then can start a new run.
  detailReads_.reset();
  // `loadDevices` could not save while rows were still waiting for their details; now the list may
  // be complete.
  if (scope_.signedIn() && !scope_.disposed()) keepDeviceList();
  done.complete();
}

Task<void> PhonesStore::detailLane(Completer<void> end) {
  while (!detailQueue_.empty() && !scope_.disposed()) {
    std::string id = std::move(detailQueue_.front());
    detailQueue_.pop_front();
    // Taken out before the read, so an id asked for during its own read is queued again and not
    // lost.
    queuedDetails_.erase(id);
    std::string failure;
    // One failed phone must not end the lane: the others would lose a reader, and `end` would
    // never complete for `runDetailLanes`.
    try {
      co_await syncDevice(id);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (!failure.empty()) debugLog("phones", "no detail for " + id + " (" + failure + ")");
  }
  end.complete();
}

// Brings one record in line with the service: merges the answer, or removes a phone that is
// missing or being deleted. The id is held by value because it is needed after the waits.
Task<void> PhonesStore::syncDevice(std::string id, bool handedOver) {
  if (host_.supportOnly()) co_return;
  const std::uint64_t generation = scope_.generation();
  std::optional<api::ApiDeviceDetail> detail;
  bool notFound = false;
  try {
    detail = co_await api_->device(id);
  } catch (const api::ApiException& error) {
    if (!phoneMissing(error)) co_return;  // the record stays as it was
    notFound = true;
  }
  if (!scope_.stillCurrent(generation)) co_return;
  if (notFound) {
    // Only a phone that was in the list is recorded; `handedOver` decides in which of the two
    // sets.
    if (deviceOrNull(id)) {
      (handedOver ? handedOverDevices_ : goneDevices_).insert(id);
      std::erase_if(devices_, [&id](const CloudPhone& phone) { return phone.id == id; });
      notify(id);
    }
    co_return;
  }
  api::ApiDevice device = detail->device();
  if (device.deleting()) {
    // Recorded before `forget`, so that its listeners already find the phone marked as gone.
    if (deviceOrNull(id)) goneDevices_.insert(id);
    forget(id);
    co_return;
  }
  upsert(device, detail->subscription(), true);
  notify(id);
}

// True means the list holds a record read from the service in detail, fetched now if needed. A
// phone that is missing, forbidden or being deleted gives false; other service errors are thrown.
Task<bool> PhonesStore::ensureDevice(std::string id) {
  if (const CloudPhone* phone = deviceOrNull(id); phone && !phone->fromSnapshot && !phone->listed) co_return true;
  std::optional<api::ApiDeviceDetail> detail;
  try {
    detail = co_await api_->device(id);
  } catch (const api::ApiException& error) {
    if (phoneMissing(error) || error.status() == 403) co_return false;
    throw;
  }
  api::ApiDevice device = detail->device();
  // The session may have ended while the answer was on its way.
  if (!scope_.signedIn() || scope_.disposed() || device.deleting()) co_return false;
  upsert(device, detail->subscription(), true);
  notify(id);
  co_return true;
}

// List rows and detail answers both enter the list here. `mergePhone` computes the new record and
// leaves its side effects in `notes`, which are carried out here. The returned reference holds
// only until phones are next added or removed.
const CloudPhone& PhonesStore::upsert(const api::ApiDevice& device, std::optional<api::ApiSubscription> subscription,
                                   bool detail, bool listed) {
  const std::string id = device.id();
  // `at` and `old` point into the list, so nothing before the final store may add or remove
  // phones.
  auto at = phoneAt(id);
  const CloudPhone* old = at == devices_.end() ? nullptr : &*at;
  MergeNotes notes;
  PhoneAnswer answer{device, std::move(subscription), detail, listed};
  CloudPhone phone = mergePhone(old, answer, catalogue_.lookup(), viewerSeeded_, scope_.clock().now(), notes);
  // One answer without the field lowers the flag, and nothing here raises it again.
  if (notes.lacksModel) serviceCarriesModel_ = false;
  if (notes.lacksStream) serviceCarriesStream_ = false;
  // An unset note says nothing about schedules and leaves the flag as it was.
  if (notes.carriesSchedule) serviceCarriesRestartSchedule_ = *notes.carriesSchedule;
  host_.pendingTransferRead(id, device.pendingTransfer());
  if (notes.dropStoredListPicture) dropListPicture(id);
  if (notes.fetchPreview) fetchPreview(id, notes.previewEtag, notes.previewCapturedAt);
  // A later step, so that the merge itself tells nobody.
  postToMain(scope_.watch(), [this, id] {
    if (showStoredScreen(id)) notify(id);
  });
  if (at == devices_.end()) return appendPhone(std::move(phone));
  *at = std::move(phone);
  return *at;
}

// Looks up by a remembered position, which counts only if that place still holds the id, since
// erasing shifts rows without updating the index. With A, B, C and A erased, B's position 1 now
// holds C, so the index is rebuilt and B is found at 0.
std::vector<CloudPhone>::iterator PhonesStore::phoneAt(const std::string& id) {
  auto hit = positions_.find(id);
  if (hit != positions_.end() && hit->second < devices_.size() && devices_[hit->second].id == id) {
    return devices_.begin() + static_cast<std::ptrdiff_t>(hit->second);
  }
  // An index as large as the list that lacks the id is current: every addition is indexed.
  if (hit == positions_.end() && positions_.size() == devices_.size()) return devices_.end();
  reindex();
  hit = positions_.find(id);
  return hit == positions_.end() ? devices_.end() : devices_.begin() + static_cast<std::ptrdiff_t>(hit->second);
}

CloudPhone& PhonesStore::appendPhone(CloudPhone phone) {
  // Growing the list can move every record, so pointers and references taken earlier are no longer
  // valid.
  devices_.push_back(std::move(phone));
  positions_[devices_.back().id] = devices_.size() - 1;
  return devices_.back();
}

void PhonesStore::reindex() const {
  positions_.clear();
  positions_.reserve(devices_.size());
  for (std::size_t i = 0; i < devices_.size(); ++i) positions_.emplace(devices_[i].id, i);
}

// The cast is needed because `phoneAt` returns a mutable iterator; the lookup itself changes only
// the index. The pointer must not be kept across a wait or a change of the list.
const CloudPhone* PhonesStore::deviceOrNull(const std::string& id) const {
  auto at = const_cast<PhonesStore*>(this)->phoneAt(id);
  return at == devices_.end() ? nullptr : &*at;
}

// For callers that know the phone is listed; an unknown id throws instead of giving null.
const CloudPhone& PhonesStore::device(const std::string& id) const {
  if (const CloudPhone* phone = deviceOrNull(id)) return *phone;
  throw std::out_of_range("no phone " + id + " in the list");
}

// The edit works on the record in place, so it must not add or remove phones. Listeners hear of it
// afterwards.
bool PhonesStore::editDevice(const std::string& id, const std::function<void(CloudPhone&)>& edit) {
  auto at = phoneAt(id);
  if (at == devices_.end()) return false;
  edit(*at);
  notify(id);
  return true;
}

void PhonesStore::markUsed(const std::string& id) {
  auto at = phoneAt(id);
  if (at == devices_.end()) return;
  // `lastUsed` is a rank, not a clock time: with phones at 3, 7 and 5, marking the first one gives
  // it 8.
  std::int64_t highest = 0;
  for (const CloudPhone& phone : devices_) highest = std::max(highest, phone.lastUsed);
  at->lastUsed = highest + 1;
  notify(id);
}

void PhonesStore::addStorageUsed(const std::string& id, std::int64_t bytes) {
  auto at = phoneAt(id);
  if (at == devices_.end()) return;
  constexpr double kGigabyte = 1073741824.0;
  const double planned = static_cast<double>(at->plan.storageGb);
  // A negative count frees space but never goes below zero. With 15.5 used of 16, adding
  // 1073741824 bytes gives 16, not 16.5.
  double used = std::max(0.0, at->storageUsedGb + static_cast<double>(bytes) / kGigabyte);
  // A plan whose storage is not known caps nothing.
  if (planned > 0) used = std::min(used, planned);
  at->storageUsedGb = used;
  notify(id);
}

// Points at the records instead of copying them, so the result is valid only until the list
// changes.
std::vector<const CloudPhone*> PhonesStore::byRecentlyUsedRefs() const {
  std::vector<const CloudPhone*> sorted;
  sorted.reserve(devices_.size());
  for (const CloudPhone& phone : devices_) sorted.push_back(&phone);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CloudPhone* a, const CloudPhone* b) { return a->lastUsed > b->lastUsed; });
  return sorted;
}

// Returns copies, which stay usable after the list changes.
std::vector<CloudPhone> PhonesStore::byRecentlyUsed() const {
  std::vector<CloudPhone> sorted = devices_;
  // Equal times keep the list's own order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CloudPhone& a, const CloudPhone& b) { return a.lastUsed > b.lastUsed; });
  return sorted;
}

// Needs a whole record from the service and a catalogue that is no longer awaited; a snapshot or
// bare list row is not enough.
bool PhonesStore::phoneSettled(const CloudPhone& phone) const {
  return !phone.fromSnapshot && !phone.listed && !catalogue_.catalogueAwaited();
}

// Listeners of `forgotten_` run while the phone is still in the list, those of `notify` after it
// has left. The id must not refer to the record's own string, which the erase destroys before
// `notify` reads it.
void PhonesStore::forget(const std::string& id) {
  stopProvisionWatch(id);
  // Shares and the phone's notifications are dropped here by their areas; the others follow `forgotten`.
  forgotten_.emit(PhoneForgotten{id});
  dropListPicture(id);
  std::erase_if(devices_, [&id](const CloudPhone& phone) { return phone.id == id; });
  notify(id);
}

Task<void> PhonesStore::forgetDeviceList() {
  std::vector<std::string> accounts;
  auto add = [&accounts](const std::optional<std::string>& account) {
    if (account && std::find(accounts.begin(), accounts.end(), *account) == accounts.end()) {
      accounts.push_back(*account);
    }
  };
  // The account can be known from the host, the stored list or the tokens, and these may differ,
  // so each distinct one is cleared.
  add(host_.accountId());
  add(storedListAccount_);
  if (api_->currentTokens()) add(api_->currentTokens()->accountId);
  std::vector<Future<void>> removals;
  for (const std::string& account : accounts) {
    api_->keptAnswers().forget(account);
    removals.push_back(deviceListStore_.forget(account));
    pictures_.listPictures->forget(account);
  }
  // Every removal has been started before the first is awaited.
  for (Future<void>& removal : removals) co_await removal;
}

// Saves only for a known account in a session that is not borrowed, and only when no row still
// lacks its details. One such row stops the whole save, so the previous stored list remains.
void PhonesStore::keepDeviceList() {
  std::optional<std::string> account = host_.sessionAccount();
  if (!account || host_.borrowedSession()) return;
  if (std::any_of(devices_.begin(), devices_.end(), [](const CloudPhone& phone) { return phone.listed; })) return;
  deviceListStore_.save(*account, byRecentlyUsed(), scope_.clock().now());
}

// Fills an empty list from local storage while the service is still to answer. It does not replace
// phones already shown.
Task<void> PhonesStore::showStoredDevices(std::string account) {
  if (host_.supportOnly() || host_.borrowedSession()) co_return;
  const std::uint64_t generation = scope_.generation();
  std::vector<CloudPhone> stored;
  try {
    stored =
        co_await withTimeout(kStoredListLimit, deviceListStore_.read(account, scope_.clock().now()), scope_.clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
    // A slow read counts as nothing stored: the service's answer is on its way.
  }
  // Checked after the read, because the session may have changed or the service may have answered
  // meanwhile.
  if (stored.empty() || !scope_.stillCurrent(generation) || !devices_.empty()) co_return;
  // An empty list after a successful load means there are no phones, so the stored ones must not
  // come back. After a failed load they may be shown.
  if (devicesLoaded_ && !devicesFailed_) co_return;
  devices_ = std::move(stored);
  // Needed because the list was replaced as a whole: `phoneAt` takes an index of equal size
  // without the id as proof that the phone is absent.
  reindex();
  // Remembered so that `accountKnown` can remove these rows if the session turns out to be another
  // account's.
  storedListAccount_ = std::move(account);
  for (const CloudPhone& phone : devices_) {
    showStoredScreen(phone.id);
    showCachedListPicture(*storedListAccount_, phone.id);
  }
  notify();
}

// Returns at once when no stored list is shown or the service has already answered. Otherwise it
// waits for that answer, and running out of time is not an error.
Task<void> PhonesStore::storedDevicesAnswered() {
  if (!storedListAccount_ || devicesLoaded_) co_return;
  Completer<void> answered;
  ScopedConnection watch = changes_.listen([this, answered](const PhonesChanged&) mutable {
    // Several changes can arrive before the watch ends, so the completer is guarded against a
    // second completion.
    if (!answered.isCompleted() && (!storedListAccount_ || devicesLoaded_)) answered.complete();
  });
  try {
    co_await withTimeout(kStoredListPatience, awaitFuture(answered.future()), scope_.clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  }
}

}  // namespace zelvo
