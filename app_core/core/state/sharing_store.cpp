// Sharing phones with other accounts and handing them over: invitations, offers, shares and their counts.
#include "core/state/sharing_store.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <utility>

#include "core/api/api_exception.h"
#include "core/state/phone_merge.h"
#include "core/state/realtime_effects.h"
#include "core/state/realtime_streams.h"
#include "core/util/account_number.h"
#include "core/util/ascii_text.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/trim.h"

namespace zelvo {

using models::DeviceShare;
using models::OwnershipTransfer;
using models::ShareInvitation;

namespace {

// The outcomes of a transfer: the notifications that tell them are news, not questions waiting for an answer.
constexpr std::array<std::string_view, 4> kTransferOutcomes = {"device.transfer.accepted", "device.transfer.declined",
                                                               "device.transfer.expired", "device.transfer.cancelled"};

// Matches the whole kind, not a prefix. The answer serves two sides: an outcome event settles the
// open offer it answers, and an outcome's own notification row is kept from being settled with it.
bool isTransferOutcome(std::string_view kind) {
  return std::find(kTransferOutcomes.begin(), kTransferOutcomes.end(), kind) != kTransferOutcomes.end();
}

// Turns an empty id into none, so that a chain such as `answered ? answered : invited` falls
// through to the next source instead of stopping at an empty text.
std::optional<std::string> noneIfEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// A payload that is not an object gives none at once; a missing key is handed to idIn as a null
// pointer, so idIn decides what counts as an id.
std::optional<std::string> payloadId(const nlohmann::json& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find(key);
  return idIn(it == payload.end() ? nullptr : &*it);
}

// Newest first; a record without a creation instant counts as the oldest.
template <class Record>
void newestFirst(std::vector<Record>& records) {
  // The stable sort leaves records with equal instants, and the undated ones among themselves, in
  // the order the service sent them.
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    // True only when a is dated and b is not. Two undated records compare as equal, which the
    // sort's ordering rules require. Creation instants none, 10, 20 come out as 20, 10, none.
    if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt.has_value();
    return *a.createdAt > *b.createdAt;
  });
}

// The instant wins when both are given and the days are then left out, so a request carries at
// most one kind of end. With neither given, both stay empty.
api::ShareEnd endOf(std::optional<Instant> until, std::optional<std::int64_t> days) {
  return api::ShareEnd{.at = until, .days = until ? std::nullopt : days};
}

// An invitation still waiting counts like a share in use, which fits shareDevice raising the count
// as soon as the share is created.
bool countsAsShared(const DeviceShare& share) {
  return share.status == models::ShareStatus::pending || share.status == models::ShareStatus::active;
}

}  // namespace

bool settlesInvitation(const models::AppNotification& row, const std::optional<std::string>& phoneId,
                       const std::optional<std::string>& shareId) {
  if (!phoneId && !shareId) return false;
  if (row.kind != "share.received") return false;
  // When both sides have a share id it alone decides. A row for share s1 of phone p1 is not
  // settled by an answer to share s2 of the same phone, although the phone matches.
  if (row.shareId && shareId) return *row.shareId == *shareId;
  return phoneId && row.deviceId == phoneId;
}

bool settlesTransferOffer(const models::AppNotification& row, const std::optional<std::string>& phoneId,
                          const std::optional<std::string>& transferId) {
  // The prefix takes in kinds not listed by name anywhere here; the outcomes are then taken out,
  // so news of an answer stays in the tray while the question it answers goes.
  if (!row.kind.starts_with("device.transfer.") || isTransferOutcome(row.kind)) return false;
  if (row.transferId && transferId) return *row.transferId == *transferId;
  return phoneId && row.deviceId == phoneId;
}

// Throws before anything is sent, since callers run it ahead of their service call. Inside a Task
// the exception reaches whoever awaits that Task.
api::Recipient recipientOf(std::string_view text) {
  // Parsing comes first, so the looksLikeOne test below sees only text that failed to parse as an
  // account number.
  if (std::optional<std::int64_t> number = AccountNumber::parse(text)) return {.email = {}, .accountNumber = number};
  // A mistyped account number sent as an e-mail address would invite nobody, or the wrong person.
  if (AccountNumber::looksLikeOne(text)) {
    throw api::ApiException("invalid_account_number",
                            "That account number isn't right. Check its 12 digits and try again.", false, 0);
  }
  // Trimmed and lower-cased, so the same address typed with other capitals or stray spaces is sent
  // as the same text.
  return {.email = asciiLower(trimWhitespace(text)), .accountNumber = std::nullopt};
}

// Both listeners capture `this`. Their connections are the last members declared and so the first
// destroyed, before the lists and maps that the handlers touch.
SharingStore::SharingStore(SessionScope& scope, SharingService& service, SharingHost& host, RealtimeStreams& realtime)
    : scope_(scope), service_(service), host_(host) {
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); });
  realtimeFollow_ =
      realtime.notifications().listen([this](const api::NotificationEvent& event) { onNotification(event); });
}

// After disposal the state may still change, but nobody is told of it.
void SharingStore::notify(SharingChanged::Topic topic, std::optional<std::string> phoneId) {
  if (!scope_.disposed()) changes_.emit(SharingChanged{topic, std::move(phoneId)});
}

void SharingStore::onSessionEnded() {
  // Looked at before the lists are cleared: a store that held nothing stays silent when a session
  // ends.
  const bool had = !invitations_.empty() || !ownershipOffers_.empty() || !outgoingOffers_.empty();
  invitations_.clear();
  ownershipOffers_.clear();
  outgoingOffers_.clear();
  if (!had) return;
  // All three lists are empty before the first listener runs, so one that reads another list from
  // its handler finds nothing of the ended session. Each topic is told even if just one list had
  // entries.
  notify(SharingChanged::Topic::invitations);
  notify(SharingChanged::Topic::ownershipOffers);
  notify(SharingChanged::Topic::outgoingOffers);
}

void SharingStore::onNotification(const api::NotificationEvent& event) {
  // Events are ignored without a session, after disposal and in support-only mode, before any
  // notification is settled or any read is started.
  if (!scope_.signedIn() || scope_.disposed() || host_.supportOnly()) return;
  const std::optional<std::string> phoneId = payloadDeviceId(event.payload);
  // What the event makes moot is settled first.
  if (isTransferOutcome(event.kind)) resolveTransferOffer(phoneId, payloadId(event.payload, "transfer_id"));
  // A revoked or expired share can no longer be accepted, so its invitation notification is
  // settled although the user never answered it.
  if (event.kind == "share.revoked" || event.kind == "share.expired") {
    resolveInvitation(phoneId, payloadId(event.payload, "share_id"));
  }
  const RealtimeReloads reloads = reloadsFor(event);
  if (reloads.invitations) loadInvitationsSoon();
  if (reloads.ownershipOffers) loadOwnershipOffersSoon();
  // A payload that is not an object stands as "not found" here, so the test below needs no
  // separate case for it.
  auto named = event.payload.is_object() ? event.payload.find("device_id") : event.payload.end();
  // Applies to every transfer kind, outcome or not. The payload must itself carry a text device_id
  // besides the id found above. For example, "device.transfer.declined" with device_id p1 drops
  // the offer kept for p1.
  if (event.kind.starts_with("device.transfer.") && phoneId && named != event.payload.end() && named->is_string()) {
    dropOutgoingOffer(*phoneId);
  }
}

void SharingStore::resolveInvitation(std::optional<std::string> phoneId, std::optional<std::string> shareId) {
  // Without either id the match would pick no row, so the host is not asked at all.
  if (!phoneId && !shareId) return;
  // The ids are captured by value, so the match stays usable for as long as the host holds it,
  // even after this call has returned.
  host_.settleNotifications([phoneId, shareId](const models::AppNotification& row) {
    return settlesInvitation(row, phoneId, shareId);
  });
}

void SharingStore::resolveTransferOffer(std::optional<std::string> phoneId, std::optional<std::string> transferId) {
  if (!phoneId && !transferId) return;
  host_.settleNotifications([phoneId, transferId](const models::AppNotification& row) {
    return settlesTransferOffer(row, phoneId, transferId);
  });
}

// Both reads are started before either is awaited, so they run side by side. A failure of one does
// not stop the wait for the other; it is rethrown once both have ended.
Task<void> SharingStore::reloadDevicesAnd(Task<void> other) {
  const CancellationToken token = scope_.token();
  Future<void> devices = scope_.start("sharing", host_.loadDevices(), token);
  Future<void> second = scope_.start("sharing", std::move(other), token);
  // The order decides which error the caller sees: if both reads fail, the one from the phone list
  // is kept.
  const std::array<Future<void>*, 2> loads{&devices, &second};
  std::exception_ptr failure;
  for (Future<void>* load : loads) {
    try {
      co_await *load;
    } catch (const Cancelled&) {
      // Cancellation leaves at once instead of being kept as a failure, and the load still to come
      // is not awaited.
      throw;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// `offered` refers to a member of this store, so the caller must check that the store is alive
// before passing it. A refusal from an ended session leaves the flag alone.
void SharingStore::incomingRefused(const api::ApiException& error, std::uint64_t generation, bool& offered) {
  if (!scope_.stillCurrent(generation) || !error.isRouteMissing()) return;
  offered = false;
  notify(SharingChanged::Topic::offered);
}

template <class Record, class Answer>
void SharingStore::takeIncoming(const std::vector<Answer>& answer, std::uint64_t generation,
                                std::vector<Record>& into, SharingChanged::Topic topic) {
  // A load begun under generation 4 that returns after advance() made it 5 is dropped here, and
  // the list keeps what it had.
  if (!scope_.stillCurrent(generation)) return;
  std::vector<Record> records;
  records.reserve(answer.size());
  for (const Answer& item : answer) records.push_back(Record::from(item));
  newestFirst(records);
  // The new list is built and sorted aside, then replaces the old one whole, so listeners see
  // either the old list or the complete new one.
  into = std::move(records);
  notify(topic);
}

// ---- Invitations to this account -----------------------------------------------------------------------------------

std::vector<ShareInvitation> SharingStore::pendingInvitations() const {
  // A copy in the order of the full list, so the caller may keep it across later reloads.
  std::vector<ShareInvitation> pending;
  std::copy_if(invitations_.begin(), invitations_.end(), std::back_inserter(pending),
               [](const ShareInvitation& invitation) { return invitation.status == models::ShareStatus::pending; });
  return pending;
}

Task<void> SharingStore::loadInvitations() {
  // Once the route is known to be missing, no further request is made.
  if (!sharingOffered_) co_return;
  const std::uint64_t generation = scope_.generation();
  // The generation and the watch are taken before the first wait and live in the coroutine. After
  // the wait the store itself may be gone, so `alive` must be asked before scope_ or any other
  // member is touched. The other actions here follow the same pattern.
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiShare> shares;
  try {
    shares = co_await service_.incomingShares();
  } catch (const api::ApiException& error) {
    // Service errors end here without reaching the caller; exceptions of other types, cancellation
    // among them, pass through.
    if (alive) incomingRefused(error, generation, sharingOffered_);
    co_return;
  }
  if (!alive) co_return;
  takeIncoming(shares, generation, invitations_, SharingChanged::Topic::invitations);
}

void SharingStore::loadInvitationsSoon() {
  // Checked before the task is made, so an event arriving after sign-out starts no request.
  if (!scope_.signedIn() || scope_.disposed()) return;
  scope_.spawn("sharing", "invitations", loadInvitations());
}

Task<std::optional<std::string>> SharingStore::acceptInvitation(std::string shareId) {
  // The phone is looked up before the wait, because a reload in the meantime may replace the list
  // or empty it.
  std::optional<std::string> invited;
  for (const ShareInvitation& invitation : invitations_) {
    if (invitation.id == shareId) invited = noneIfEmpty(invitation.deviceId);
  }
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::ApiShare answer = co_await service_.acceptShare(shareId);
  const std::optional<std::string> answered = noneIfEmpty(answer.deviceId());
  // The service has accepted by now, so the caller still learns the phone; only the notifications
  // and lists of this store are left alone.
  if (!alive || !scope_.stillCurrent(generation)) co_return answered ? answered : invited;
  // The share id settles rows that name a share, and the phone id reaches those that do not.
  resolveInvitation(invited ? invited : answered, shareId);
  // The phone list is read as well, since an accepted share adds a phone to it. A failure of that
  // read reaches the caller after the share was already accepted.
  Task<void> reloading = reloadDevicesAnd(loadInvitations());
  co_await std::move(reloading);
  co_return answered ? answered : invited;
}

Task<void> SharingStore::declineInvitation(std::string shareId) {
  std::optional<std::string> invited;
  for (const ShareInvitation& invitation : invitations_) {
    if (invitation.id == shareId) invited = noneIfEmpty(invitation.deviceId);
  }
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await service_.declineShare(shareId);
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  resolveInvitation(invited, shareId);
  // Declining adds no phone, so the invitations alone are read again.
  co_await loadInvitations();
}

Task<api::ApiShareInvite> SharingStore::shareInvite(std::string code) {
  co_return co_await service_.shareInvite(std::move(code));
}

Task<void> SharingStore::acceptShareInvite(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::ApiShare answer = co_await service_.acceptShareInvite(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // Here just the invite code was known beforehand, so both ids come from the answer; the share id
  // is read from its raw JSON.
  resolveInvitation(noneIfEmpty(answer.deviceId()), payloadId(answer.json(), "id"));
  Task<void> reloading = reloadDevicesAnd(loadInvitations());
  co_await std::move(reloading);
}

void SharingStore::dropInvitations(const std::string& shareId) {
  // Records of the same share in another state, such as accepted ones, stay in the list.
  const auto dropped = std::erase_if(invitations_, [&shareId](const ShareInvitation& invitation) {
    return invitation.id == shareId && invitation.status == models::ShareStatus::pending;
  });
  if (dropped > 0) notify(SharingChanged::Topic::invitations);
}

// ---- Ownership offers to this account ------------------------------------------------------------------------------

std::vector<OwnershipTransfer> SharingStore::pendingOwnershipOffers() const {
  // One reading of the clock judges the whole list. The filter is needed because an offer that
  // runs out stays in ownershipOffers_ until the next load or the session's end.
  const Instant now = clock().now();
  std::vector<OwnershipTransfer> pending;
  std::copy_if(ownershipOffers_.begin(), ownershipOffers_.end(), std::back_inserter(pending),
               [now](const OwnershipTransfer& offer) {
                 return offer.status == models::OwnershipStatus::pending && !offer.isExpired(now);
               });
  return pending;
}

Task<void> SharingStore::loadOwnershipOffers() {
  // Offers have their own flag, so a missing route for transfers leaves invitations and shares
  // working.
  if (!transfersOffered_) co_return;
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiTransfer> transfers;
  try {
    transfers = co_await service_.incomingTransfers();
  } catch (const api::ApiException& error) {
    if (alive) incomingRefused(error, generation, transfersOffered_);
    co_return;
  }
  if (!alive) co_return;
  takeIncoming(transfers, generation, ownershipOffers_, SharingChanged::Topic::ownershipOffers);
}

void SharingStore::loadOwnershipOffersSoon() {
  if (!scope_.signedIn() || scope_.disposed()) return;
  scope_.spawn("sharing", "ownership offers", loadOwnershipOffers());
}

Task<SharingStore::AcceptedOffer> SharingStore::acceptOwnershipOffer(std::string transferId) {
  std::optional<std::string> offered;
  for (const OwnershipTransfer& offer : ownershipOffers_) {
    if (offer.id == transferId) offered = noneIfEmpty(offer.deviceId);
  }
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::ApiTransfer answer = co_await service_.acceptTransfer(transferId);
  AcceptedOffer accepted{.phoneId = noneIfEmpty(answer.deviceId()), .note = answer.note()};
  // The answer's phone is preferred, with the one from the listed offer as fallback. It is filled
  // in before the session check, so the caller gets it even when the session has changed.
  if (!accepted.phoneId) accepted.phoneId = offered;
  if (!alive || !scope_.stillCurrent(generation)) co_return accepted;
  resolveTransferOffer(offered ? offered : noneIfEmpty(answer.deviceId()), transferId);
  Task<void> reloading = reloadDevicesAnd(loadOwnershipOffers());
  co_await std::move(reloading);
  co_return accepted;
}

Task<std::optional<std::string>> SharingStore::acceptOwnership(std::string transferId) {
  AcceptedOffer accepted = co_await acceptOwnershipOffer(std::move(transferId));
  co_return accepted.phoneId;
}

Task<void> SharingStore::declineOwnership(std::string transferId) {
  std::optional<std::string> offered;
  for (const OwnershipTransfer& offer : ownershipOffers_) {
    if (offer.id == transferId) offered = noneIfEmpty(offer.deviceId);
  }
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await service_.declineTransfer(transferId);
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  // The declined offer's phone comes from the list alone, as the service returns nothing for a
  // decline.
  resolveTransferOffer(offered, transferId);
  co_await loadOwnershipOffers();
}

// ---- Offers this account made --------------------------------------------------------------------------------------

Task<OwnershipTransfer> SharingStore::offerTransfer(std::string phoneId, models::TransferCarry carry,
                                                    std::string recipient, std::string note) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  nlohmann::json carried(carry.toJson());
  std::optional<std::string> message = noneIfEmpty(std::move(note));
  // A mistyped account number throws here, before the request is made, so no offer exists on
  // either side.
  api::Recipient to = recipientOf(recipient);
  Task<api::ApiTransfer> offering = service_.offerTransfer(phoneId, std::move(to), std::move(carried), std::move(message));
  api::ApiTransfer answer = co_await std::move(offering);
  OwnershipTransfer offer = OwnershipTransfer::from(answer);
  // The offer was made on the service whatever happened to the session, so it is returned but not
  // kept.
  if (!alive || !scope_.stillCurrent(generation)) co_return offer;
  // One offer is kept per phone; a new one replaces the earlier.
  outgoingOffers_[phoneId] = offer;
  notify(SharingChanged::Topic::outgoingOffers, phoneId);
  co_return offer;
}

Task<void> SharingStore::cancelOwnershipOffer(std::string phoneId) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  try {
    co_await service_.cancelTransfer(phoneId);
  } catch (const api::ApiException& error) {
    if (!alive) throw;
    // These two answers are taken to mean there is no offer left to cancel. With any other status,
    // such as 500, the offer stays listed and can be cancelled again.
    if ((error.status() == 404 || error.status() == 403) && scope_.stillCurrent(generation)) {
      dropOutgoingOffer(phoneId);
      // An offer the other side already took leaves the phone as handed over.
      host_.syncDeviceSoon(phoneId, error.isNotFound());
    }
    // The caller hears of the failure even when the offer was dropped here.
    throw;
  }
  if (alive && scope_.stillCurrent(generation)) dropOutgoingOffer(phoneId);
}

// A phone with sharedFrom set belongs to another account, so this one cannot have offered it.
bool SharingStore::ownListed(const std::string& phoneId) const {
  const models::CloudPhone* phone = host_.deviceOrNull(phoneId);
  return phone && !phone->sharedFrom;
}

std::optional<OwnershipTransfer> SharingStore::outgoingOffer(const std::string& phoneId) const {
  auto it = outgoingOffers_.find(phoneId);
  // An expired offer, or one for a phone not listed or not owned, is hidden rather than erased, so
  // it can show again if the phone returns to the list in time.
  if (it == outgoingOffers_.end() || it->second.isExpired(clock().now()) || !ownListed(phoneId)) return std::nullopt;
  return it->second;
}

void SharingStore::takePendingTransfer(const std::string& phoneId, const std::optional<api::ApiTransfer>& transfer) {
  if (transfer) {
    outgoingOffers_[phoneId] = OwnershipTransfer::from(*transfer);
  } else {
    // No pending transfer in the phone list's answer overrides an offer kept earlier.
    outgoingOffers_.erase(phoneId);
  }
}

void SharingStore::dropOutgoingOffer(const std::string& phoneId) {
  outgoingOffers_.erase(phoneId);
  // Told even when no offer was kept for the phone, so listeners must cope with a change that
  // alters nothing.
  notify(SharingChanged::Topic::outgoingOffers, phoneId);
}

// ---- Shares of own phones ------------------------------------------------------------------------------------------

const std::vector<DeviceShare>* SharingStore::phoneShares(const std::string& phoneId) const {
  // The pointer leads into the map: it ends when forgetPhone removes the entry, and a new read
  // replaces the contents behind it. Do not hold it across a wait.
  auto it = phoneShares_.find(phoneId);
  return it == phoneShares_.end() ? nullptr : &it->second;
}

Task<std::optional<std::vector<DeviceShare>>> SharingStore::loadShares(std::string phoneId) {
  if (!sharingOffered_) co_return std::nullopt;
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiShare> answer;
  try {
    answer = co_await service_.deviceShares(phoneId);
  } catch (const api::ApiException& error) {
    // Unlike the incoming lists, other errors reach the caller, who asked for this one phone.
    if (!error.isRouteMissing()) throw;
    if (alive && scope_.stillCurrent(generation)) {
      sharingOffered_ = false;
      notify(SharingChanged::Topic::offered);
    }
    // None means sharing is not offered; an empty list means the phone has no shares.
    co_return std::nullopt;
  }
  std::vector<DeviceShare> shares;
  shares.reserve(answer.size());
  for (const api::ApiShare& share : answer) shares.push_back(DeviceShare::from(share));
  if (alive && scope_.stillCurrent(generation)) syncShareCount(phoneId, shares);
  co_return shares;
}

void SharingStore::syncShareCount(const std::string& phoneId, std::vector<DeviceShare> shares) {
  // Counted before the list is moved away on the next line. With one pending, one active and one
  // ended share the count is 2.
  const auto counted = std::count_if(shares.begin(), shares.end(), countsAsShared);
  phoneShares_[phoneId] = std::move(shares);
  const models::CloudPhone* phone = host_.deviceOrNull(phoneId);
  // An unchanged count is not set again, which spares the phone list a needless change.
  if (phone && phone->shareCount != counted) host_.setShareCount(phoneId, counted);
  notify(SharingChanged::Topic::shares, phoneId);
}

void SharingStore::ensureShares(const std::string& phoneId) {
  const models::CloudPhone* phone = host_.deviceOrNull(phoneId);
  // For phones shared with nobody or with several people nothing is read, nor for phones shared
  // with this account.
  if (!phone || phone->sharedFrom || phone->shareCount != 1) return;
  // The insert doubles as the mark that a read is under way, so repeated calls while it runs start
  // no second one. The order matters: a phone already read is not marked.
  if (phoneShares_.contains(phoneId) || !sharesAsked_.insert(phoneId).second) return;
  scope_.spawn("sharing", "shares of " + phoneId, readSharesInBackground(phoneId));
}

Task<void> SharingStore::readSharesInBackground(std::string phoneId) {
  const AliveWatch alive = scope_.watch();
  try {
    // A result of none leaves the mark in place, so a phone is not asked about again once sharing
    // turned out not to be offered.
    co_await loadShares(phoneId);
  } catch (const Cancelled&) {
    // Cancellation keeps the mark, since it is no failed read to be tried again.
    throw;
  } catch (const std::exception&) {
    // a later call tries again
    if (alive) sharesAsked_.erase(phoneId);
    throw;
  }
}

void SharingStore::addToShareCount(const std::string& phoneId, std::int64_t by) {
  const models::CloudPhone* phone = host_.deviceOrNull(phoneId);
  if (!phone) return;
  // Never below zero: a count of 0 changed by -1 stays 0.
  host_.setShareCount(phoneId, std::max<std::int64_t>(0, phone->shareCount + by));
}

Task<DeviceShare> SharingStore::shareDevice(std::string phoneId, std::string recipient, std::optional<Instant> until,
                                            std::optional<std::int64_t> days) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::Recipient to = recipientOf(recipient);
  api::ShareEnd end = endOf(until, days);
  Task<api::ApiShare> creating = service_.createShare(phoneId, std::move(to), end);
  api::ApiShare answer = co_await std::move(creating);
  DeviceShare share = DeviceShare::from(answer);
  if (alive && scope_.stillCurrent(generation)) {
    // The count goes up without a new read; the list behind phoneShares stays as last read until
    // loadShares runs again.
    addToShareCount(phoneId, 1);
    notify(SharingChanged::Topic::shares, phoneId);
  }
  co_return share;
}

Task<DeviceShare> SharingStore::updateShare(std::string phoneId, std::string shareId, std::optional<Instant> until,
                                            std::optional<std::int64_t> days) {
  // Nothing kept here changes and no listener is told; the caller gets the share as the service
  // now has it.
  api::ShareEnd end = endOf(until, days);
  Task<api::ApiShare> updating = service_.updateShare(std::move(phoneId), std::move(shareId), end);
  api::ApiShare answer = co_await std::move(updating);
  co_return DeviceShare::from(answer);
}

Task<void> SharingStore::revokeShare(std::string phoneId, std::string shareId) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // phoneId is passed as a copy because it is needed again after the wait, while shareId can be
  // given away.
  co_await service_.revokeShare(phoneId, std::move(shareId));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  const models::CloudPhone* phone = host_.deviceOrNull(phoneId);
  // A phone already at 0 is skipped, so the host is not asked to set the same count again.
  if (phone && phone->shareCount > 0) addToShareCount(phoneId, -1);
  notify(SharingChanged::Topic::shares, phoneId);
}

Task<void> SharingStore::resendShareInvite(std::string phoneId, std::string shareId) {
  co_await service_.resendShareInvite(std::move(phoneId), std::move(shareId));
}

Task<DeviceShare> SharingStore::setShareFingerprint(std::string phoneId, std::string shareId, bool allowed,
                                                    api::IdentityProof proof) {
  Task<api::ApiShare> setting = service_.setShareBiometric(std::move(phoneId), std::move(shareId), allowed, std::move(proof));
  api::ApiShare answer = co_await std::move(setting);
  co_return DeviceShare::from(answer);
}

Task<std::vector<api::ApiBulkShareLine>> SharingStore::bulkShare(std::vector<std::string> phoneIds,
                                                                 std::vector<std::string> recipients,
                                                                 std::optional<Instant> until,
                                                                 std::optional<std::int64_t> days,
                                                                 std::optional<std::string> key) {
  nlohmann::json sent = nlohmann::json::array();
  // All recipients are checked before the request, so one mistyped account number refuses the
  // whole batch and nobody is invited.
  for (const std::string& text : recipients) {
    const api::Recipient recipient = recipientOf(text);
    if (recipient.accountNumber) {
      sent.push_back({{"account_number", *recipient.accountNumber}});
    } else {
      sent.push_back({{"email", recipient.email}});
    }
  }
  const api::ShareEnd end = endOf(until, days);
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // Optional so that it can be declared outside the try block and filled inside it; past the catch
  // it holds a value, as both ways through the catch throw.
  std::optional<api::ApiBulkShare> answer;
  try {
    Task<api::ApiBulkShare> sharing = service_.bulkShare(std::move(phoneIds), std::move(sent), end, std::move(key));
    answer = co_await std::move(sharing);
  } catch (const api::ApiException& error) {
    if (!alive) throw;
    // Cleared whichever session runs by now, because it tells of the service and not of the
    // account. The error still goes on, and the caller can then read usesBulkShare().
    if (error.isRouteMissing() || error.isBulkUnavailable()) usesBulkShare_ = false;
    throw;
  }
  std::vector<api::ApiBulkShareLine> lines = answer->results();
  if (!alive || !scope_.stillCurrent(generation)) co_return lines;
  // Counted line by line: a phone with two lines that went through and one that failed rises by 2.
  // Phones not listed are passed over by addToShareCount.
  for (const api::ApiBulkShareLine& line : lines) {
    if (line.ok()) addToShareCount(line.deviceId(), 1);
  }
  // One change without a phone id stands for the whole batch.
  notify(SharingChanged::Topic::shares);
  co_return lines;
}

void SharingStore::forgetPhone(const std::string& phoneId) {
  const bool had = phoneShares_.erase(phoneId) > 0;
  // The mark goes along with the shares, so ensureShares reads again if the phone comes back to
  // the list.
  sharesAsked_.erase(phoneId);
  if (had) notify(SharingChanged::Topic::shares, phoneId);
}

}  // namespace zelvo
