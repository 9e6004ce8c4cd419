#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/api/dto/sharing_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/realtime/realtime_event.h"
#include "core/models/app_notification.h"
#include "core/models/cloud_phone.h"
#include "core/models/sharing.h"
#include "core/models/transfer.h"
#include "core/state/session_scope.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo {

class RealtimeStreams;

// What sharing asks of the service.
class SharingService {
 public:
  virtual ~SharingService() = default;
  [[nodiscard]] virtual Task<std::vector<api::ApiShare>> incomingShares() = 0;
  [[nodiscard]] virtual Task<api::ApiShare> acceptShare(std::string shareId) = 0;
  [[nodiscard]] virtual Task<void> declineShare(std::string shareId) = 0;
  [[nodiscard]] virtual Task<api::ApiShareInvite> shareInvite(std::string code) = 0;
  [[nodiscard]] virtual Task<api::ApiShare> acceptShareInvite(std::string code) = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiTransfer>> incomingTransfers() = 0;
  [[nodiscard]] virtual Task<api::ApiTransfer> acceptTransfer(std::string transferId) = 0;
  [[nodiscard]] virtual Task<void> declineTransfer(std::string transferId) = 0;
  [[nodiscard]] virtual Task<api::ApiTransfer> offerTransfer(std::string phoneId, api::Recipient recipient,
                                                             nlohmann::json carry,
                                                             std::optional<std::string> message) = 0;
  [[nodiscard]] virtual Task<void> cancelTransfer(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiShare>> deviceShares(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<api::ApiShare> createShare(std::string phoneId, api::Recipient recipient,
                                                        api::ShareEnd end) = 0;
  [[nodiscard]] virtual Task<api::ApiShare> updateShare(std::string phoneId, std::string shareId,
                                                        api::ShareEnd end) = 0;
  [[nodiscard]] virtual Task<void> revokeShare(std::string phoneId, std::string shareId) = 0;
  [[nodiscard]] virtual Task<void> resendShareInvite(std::string phoneId, std::string shareId) = 0;
  [[nodiscard]] virtual Task<api::ApiShare> setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                                              api::IdentityProof proof) = 0;
  [[nodiscard]] virtual Task<api::ApiBulkShare> bulkShare(std::vector<std::string> phoneIds,
                                                          nlohmann::json recipients, api::ShareEnd end,
                                                          std::optional<std::string> idempotencyKey) = 0;
};

// Picks the notifications that an answered invitation or offer settles.
using NotificationMatch = std::function<bool(const models::AppNotification&)>;

// What sharing reads and changes of the session around it.
class SharingHost {
 public:
  virtual ~SharingHost() = default;
  // The account reaches only support: account events are not followed here.
  virtual bool supportOnly() const = 0;
  virtual const models::CloudPhone* deviceOrNull(const std::string& id) const = 0;
  // Sets a listed phone's share count and tells the phone list.
  virtual void setShareCount(const std::string& phoneId, std::int64_t count) = 0;
  // Reads the phone list again; a failure reaches the caller.
  [[nodiscard]] virtual Task<void> loadDevices() = 0;
  // Starts a read of one phone; `handedOver` says a phone no longer found was handed to another account.
  virtual void syncDeviceSoon(const std::string& id, bool handedOver) = 0;
  // Marks the matching unread notifications read, on the service too, and takes them out of the tray.
  virtual void settleNotifications(NotificationMatch match) = 0;
};

// The notification rows an answered invitation settles: "share.received" naming the share, or naming the phone
// when the row names no share or no share id is known.
bool settlesInvitation(const models::AppNotification& row, const std::optional<std::string>& phoneId,
                       const std::optional<std::string>& shareId);
// The rows an answered ownership offer settles: the open "device.transfer.*" kinds (not the four outcomes), by
// transfer id when both sides have one, else by phone id.
bool settlesTransferOffer(const models::AppNotification& row, const std::optional<std::string>& phoneId,
                          const std::optional<std::string>& transferId);
// A recipient field as sent: an account number when it parses as one, else the trimmed address in lower case.
// Text that looks like an account number but does not parse is refused ("invalid_account_number").
api::Recipient recipientOf(std::string_view text);

// Which part of sharing changed; `phoneId` names the phone for shares and outgoing offers.
struct SharingChanged {
  enum class Topic { invitations, ownershipOffers, outgoingOffers, shares, offered };
  Topic topic;
  std::optional<std::string> phoneId;
};

// The invitations and ownership offers addressed to the account, the shares of its own phones and the ownership
// offers it made, and every sharing and handing-over action. A missing route switches sharing, incoming offers or
// bulk sharing off for the life of the store; answers that arrive after the session ended are dropped.
class SharingStore {
 public:
  SharingStore(SessionScope& scope, SharingService& service, SharingHost& host, RealtimeStreams& realtime);
  SharingStore(const SharingStore&) = delete;
  SharingStore& operator=(const SharingStore&) = delete;

  EventStream<SharingChanged>& changes() { return changes_; }

  // ---- Invitations to this account -------------------------------------------------------------------------------
  bool sharingOffered() const { return sharingOffered_; }
  bool sharingAvailable() const { return sharingOffered_; }
  // Newest first, undated ones last.
  const std::vector<models::ShareInvitation>& invitations() const { return invitations_; }
  std::vector<models::ShareInvitation> pendingInvitations() const;
  // Other service errors are swallowed: the list keeps its last value.
  [[nodiscard]] Task<void> loadInvitations();
  void loadInvitationsSoon();
  // The phone shared, or none when neither the answer nor the invitation names it.
  [[nodiscard]] Task<std::optional<std::string>> acceptInvitation(std::string shareId);
  [[nodiscard]] Task<void> declineInvitation(std::string shareId);
  // Read without signing in.
  [[nodiscard]] Task<api::ApiShareInvite> shareInvite(std::string code);
  [[nodiscard]] Task<void> acceptShareInvite(std::string code);
  // A left share's pending invitations go with it.
  void dropInvitations(const std::string& shareId);

  // ---- Ownership offers to this account ------------------------------------------------------------------------
  bool transfersOffered() const { return transfersOffered_; }
  const std::vector<models::OwnershipTransfer>& ownershipOffers() const { return ownershipOffers_; }
  // Pending and not expired.
  std::vector<models::OwnershipTransfer> pendingOwnershipOffers() const;
  [[nodiscard]] Task<void> loadOwnershipOffers();
  void loadOwnershipOffersSoon();
  struct AcceptedOffer {
    std::optional<std::string> phoneId;
    std::string note;
  };
  [[nodiscard]] Task<AcceptedOffer> acceptOwnershipOffer(std::string transferId);
  [[nodiscard]] Task<std::optional<std::string>> acceptOwnership(std::string transferId);
  [[nodiscard]] Task<void> declineOwnership(std::string transferId);

  // ---- Offers this account made --------------------------------------------------------------------------------
  [[nodiscard]] Task<models::OwnershipTransfer> offerTransfer(std::string phoneId, models::TransferCarry carry,
                                                             std::string recipient, std::string note);
  // A 404 or 403 drops the offer here and re-reads the phone ("not_found": as handed over); the error still
  // reaches the caller.
  [[nodiscard]] Task<void> cancelOwnershipOffer(std::string phoneId);
  // Unless expired, and only for a listed phone this account owns.
  std::optional<models::OwnershipTransfer> outgoingOffer(const std::string& phoneId) const;
  // The phone list's merge read the phone's pending transfer (none: it has none). Tells nobody.
  void takePendingTransfer(const std::string& phoneId, const std::optional<api::ApiTransfer>& transfer);
  void dropOutgoingOffer(const std::string& phoneId);

  // ---- Shares of own phones ------------------------------------------------------------------------------------
  // As last read; null when not read.
  const std::vector<models::DeviceShare>* phoneShares(const std::string& phoneId) const;
  // None while sharing is not offered.
  [[nodiscard]] Task<std::optional<std::vector<models::DeviceShare>>> loadShares(std::string phoneId);
  // Reads once, in the background, the shares of an own phone shared with exactly one person.
  void ensureShares(const std::string& phoneId);
  [[nodiscard]] Task<models::DeviceShare> shareDevice(std::string phoneId, std::string recipient,
                                                      std::optional<Instant> until, std::optional<std::int64_t> days);
  [[nodiscard]] Task<models::DeviceShare> updateShare(std::string phoneId, std::string shareId,
                                                      std::optional<Instant> until, std::optional<std::int64_t> days);
  [[nodiscard]] Task<void> revokeShare(std::string phoneId, std::string shareId);
  [[nodiscard]] Task<void> resendShareInvite(std::string phoneId, std::string shareId);
  [[nodiscard]] Task<models::DeviceShare> setShareFingerprint(std::string phoneId, std::string shareId, bool allowed,
                                                              api::IdentityProof proof);
  bool usesBulkShare() const { return usesBulkShare_; }
  // Raises the share count of each listed phone once per line that went through; the caller reports the others.
  [[nodiscard]] Task<std::vector<api::ApiBulkShareLine>> bulkShare(std::vector<std::string> phoneIds,
                                                                   std::vector<std::string> recipients,
                                                                   std::optional<Instant> until,
                                                                   std::optional<std::int64_t> days,
                                                                   std::optional<std::string> key = std::nullopt);
  // A phone left the list: what was read of its shares goes.
  void forgetPhone(const std::string& phoneId);

 private:
  void notify(SharingChanged::Topic topic, std::optional<std::string> phoneId = std::nullopt);
  // An incoming list's read was refused: a missing route clears `offered`; other errors keep the list.
  void incomingRefused(const api::ApiException& error, std::uint64_t generation, bool& offered);
  // An incoming list as read, newest first.
  template <class Record, class Answer>
  void takeIncoming(const std::vector<Answer>& answer, std::uint64_t generation, std::vector<Record>& into,
                    SharingChanged::Topic topic);
  void onSessionEnded();
  void onNotification(const api::NotificationEvent& event);
  void resolveInvitation(std::optional<std::string> phoneId, std::optional<std::string> shareId);
  void resolveTransferOffer(std::optional<std::string> phoneId, std::optional<std::string> transferId);
  void syncShareCount(const std::string& phoneId, std::vector<models::DeviceShare> shares);
  void addToShareCount(const std::string& phoneId, std::int64_t by);
  bool ownListed(const std::string& phoneId) const;
  [[nodiscard]] Task<void> reloadDevicesAnd(Task<void> other);
  [[nodiscard]] Task<void> readSharesInBackground(std::string phoneId);
  Clock& clock() const { return scope_.clock(); }

  SessionScope& scope_;
  SharingService& service_;
  SharingHost& host_;
  EventStream<SharingChanged> changes_;

  std::vector<models::ShareInvitation> invitations_;
  bool sharingOffered_ = true;
  std::map<std::string, std::vector<models::DeviceShare>> phoneShares_;
  std::set<std::string> sharesAsked_;
  std::vector<models::OwnershipTransfer> ownershipOffers_;
  bool transfersOffered_ = true;
  std::map<std::string, models::OwnershipTransfer> outgoingOffers_;
  bool usesBulkShare_ = true;

  ScopedConnection sessionEnds_;
  ScopedConnection realtimeFollow_;
};

}  // namespace zelvo
