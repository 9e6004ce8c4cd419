/*
 * Declares the calls for letting others use a phone (shares) and for handing one over (transfers).
 * Managing a share takes the phone's id and, once it exists, the share's; the receiving side works
 * with the share id alone or with an invite code. Transfers follow the same split: offering and
 * cancelling name the phone, accepting and declining name the transfer. The object only refers to
 * the shared ApiCore, which must outlive it and its running tasks.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/sharing_views.h"
#include "core/api/endpoint_types.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Phones shared with others and handed over to them.
class SharingClient {
 public:
  explicit SharingClient(ApiCore& core) : core_(core) {}
  SharingClient(const SharingClient&) = delete;
  SharingClient& operator=(const SharingClient&) = delete;

  [[nodiscard]] Task<std::vector<ApiShare>> deviceShares(std::string phoneId);
  // ShareEnd is also what updateShare and bulkShare take, so a change to that type reaches all
  // three.
  [[nodiscard]] Task<ApiShare> createShare(std::string phoneId, Recipient recipient, ShareEnd end);
  [[nodiscard]] Task<ApiShare> updateShare(std::string phoneId, std::string shareId, ShareEnd end);
  [[nodiscard]] Task<nlohmann::json> revokeShare(std::string phoneId, std::string shareId);
  [[nodiscard]] Task<nlohmann::json> resendShareInvite(std::string phoneId, std::string shareId);
  // The proof has no default, so it is needed for withdrawing the permission as well as for
  // granting it.
  [[nodiscard]] Task<ApiShare> setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                                 IdentityProof proof);
  [[nodiscard]] Task<std::vector<ApiShare>> incomingShares();
  [[nodiscard]] Task<ApiShare> acceptShare(std::string shareId);
  [[nodiscard]] Task<nlohmann::json> declineShare(std::string shareId);
  [[nodiscard]] Task<nlohmann::json> leaveShare(std::string shareId);
  // Public: readable while signed out.
  [[nodiscard]] Task<ApiShareInvite> shareInvite(std::string code);
  // Takes the invite code where acceptShare takes a share id; both are strings, so they can be
  // swapped without a compile error.
  [[nodiscard]] Task<ApiShare> acceptShareInvite(std::string code);
  // Waits up to 310 s; `recipients` are objects made by the caller. A fresh key when none is given.
  [[nodiscard]] Task<ApiBulkShare> bulkShare(std::vector<std::string> phoneIds, nlohmann::json recipients,
                                             ShareEnd end, std::optional<std::string> idempotencyKey);
  // `carry` is TransferCarry::toJson of what goes with the phone.
  [[nodiscard]] Task<ApiTransfer> offerTransfer(std::string phoneId, Recipient recipient, nlohmann::json carry,
                                                std::optional<std::string> message);
  // Needs only the phone, so the caller does not have to keep the id of the offer.
  [[nodiscard]] Task<nlohmann::json> cancelTransfer(std::string phoneId);
  [[nodiscard]] Task<std::vector<ApiTransfer>> incomingTransfers();
  [[nodiscard]] Task<ApiTransfer> acceptTransfer(std::string transferId);
  [[nodiscard]] Task<nlohmann::json> declineTransfer(std::string transferId);

 private:
  ApiCore& core_;
};

}  // namespace zelvo::api
