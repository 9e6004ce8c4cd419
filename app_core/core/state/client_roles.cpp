#include "core/state/client_roles.h"

#include "core/api/cloud_phone_api.h"
#include "core/api/webrtc/webrtc_session.h"

namespace zelvo {

Task<api::ApiAppRelease> ClientRoles::appRelease(std::string arch) { co_return co_await api_.appRelease(std::move(arch)); }

Task<nlohmann::json> ClientRoles::preferences() { co_return co_await api_.preferences(); }

Task<nlohmann::json> ClientRoles::updatePreferences(nlohmann::json preferences) {
  co_return co_await api_.updatePreferences(std::move(preferences));
}

Task<std::vector<api::ApiPlan>> ClientRoles::plans() { co_return co_await api_.plans(); }

Task<std::vector<api::ApiRegion>> ClientRoles::regions() { co_return co_await api_.regions(); }

Task<std::vector<api::ApiOffer>> ClientRoles::offers() { co_return co_await api_.offers(); }

Task<std::vector<api::ApiNewsItem>> ClientRoles::news() { co_return co_await api_.news(); }

Task<std::vector<api::ApiNewsItem>> ClientRoles::liveIncidents() { co_return co_await api_.liveIncidents(); }

Task<std::vector<nlohmann::json>> ClientRoles::kbIndex() { co_return co_await api_.kbIndex(); }

Task<std::vector<api::ApiLegalDocument>> ClientRoles::legalDocuments() { co_return co_await api_.legalDocuments(); }

Task<nlohmann::json> ClientRoles::publicRead(std::string path) { co_return co_await api_.requestPublic(std::move(path)); }

void ClientRoles::seedIceServers() {
  if (const auto& servers = api_.iceServers()) api::WebRtcSession::seedIceServers(nlohmann::json(*servers));
}

Task<api::ApiPaymentOptions> ClientRoles::paymentOptions() { co_return co_await api_.paymentOptions(); }

Task<api::ApiWallet> ClientRoles::wallet() { co_return co_await api_.wallet(); }

Task<api::Page<api::ApiWalletEntry>> ClientRoles::walletActivity() { co_return co_await api_.walletActivity(); }

Task<std::vector<api::ApiInvoice>> ClientRoles::invoices(std::optional<std::string> kind) {
  co_return co_await api_.invoices(std::move(kind));
}

Task<std::string> ClientRoles::walletCheckout(std::int64_t amountCents, bool saveCard) {
  co_return co_await api_.walletCheckout(amountCents, saveCard);
}

Task<std::vector<api::ApiPaymentMethod>> ClientRoles::paymentMethods() { co_return co_await api_.paymentMethods(); }

Task<std::vector<api::ApiPaymentMethod>> ClientRoles::setDefaultPaymentMethod(std::string id) {
  co_return co_await api_.setDefaultPaymentMethod(std::move(id));
}

Task<void> ClientRoles::deletePaymentMethod(std::string id) { co_await api_.deletePaymentMethod(std::move(id)); }

Task<std::string> ClientRoles::paymentMethodSetup() { co_return co_await api_.paymentMethodSetup(); }

Task<api::ApiCouponPreview> ClientRoles::previewCoupon(std::string code, std::string plan, std::string term) {
  co_return co_await api_.previewCoupon(std::move(code), std::move(plan), std::move(term));
}

// ---- Sharing --------------------------------------------------------------------------------------------------------

Task<std::vector<api::ApiShare>> ClientRoles::incomingShares() { co_return co_await api_.incomingShares(); }

Task<api::ApiShare> ClientRoles::acceptShare(std::string shareId) { co_return co_await api_.acceptShare(std::move(shareId)); }

Task<void> ClientRoles::declineShare(std::string shareId) { co_await api_.declineShare(std::move(shareId)); }

Task<api::ApiShareInvite> ClientRoles::shareInvite(std::string code) { co_return co_await api_.shareInvite(std::move(code)); }

Task<api::ApiShare> ClientRoles::acceptShareInvite(std::string code) {
  co_return co_await api_.acceptShareInvite(std::move(code));
}

Task<std::vector<api::ApiTransfer>> ClientRoles::incomingTransfers() { co_return co_await api_.incomingTransfers(); }

Task<api::ApiTransfer> ClientRoles::acceptTransfer(std::string transferId) {
  co_return co_await api_.acceptTransfer(std::move(transferId));
}

Task<void> ClientRoles::declineTransfer(std::string transferId) { co_await api_.declineTransfer(std::move(transferId)); }

Task<api::ApiTransfer> ClientRoles::offerTransfer(std::string phoneId, api::Recipient recipient, nlohmann::json carry,
                                                  std::optional<std::string> message) {
  co_return co_await api_.offerTransfer(std::move(phoneId), std::move(recipient), std::move(carry), std::move(message));
}

Task<void> ClientRoles::cancelTransfer(std::string phoneId) { co_await api_.cancelTransfer(std::move(phoneId)); }

Task<std::vector<api::ApiShare>> ClientRoles::deviceShares(std::string phoneId) {
  co_return co_await api_.deviceShares(std::move(phoneId));
}

Task<api::ApiShare> ClientRoles::createShare(std::string phoneId, api::Recipient recipient, api::ShareEnd end) {
  co_return co_await api_.createShare(std::move(phoneId), std::move(recipient), end);
}

Task<api::ApiShare> ClientRoles::updateShare(std::string phoneId, std::string shareId, api::ShareEnd end) {
  co_return co_await api_.updateShare(std::move(phoneId), std::move(shareId), end);
}

Task<void> ClientRoles::revokeShare(std::string phoneId, std::string shareId) {
  co_await api_.revokeShare(std::move(phoneId), std::move(shareId));
}

Task<void> ClientRoles::resendShareInvite(std::string phoneId, std::string shareId) {
  co_await api_.resendShareInvite(std::move(phoneId), std::move(shareId));
}

Task<api::ApiShare> ClientRoles::setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                                   api::IdentityProof proof) {
  co_return co_await api_.setShareBiometric(std::move(phoneId), std::move(shareId), allowed, std::move(proof));
}

Task<api::ApiBulkShare> ClientRoles::bulkShare(std::vector<std::string> phoneIds, nlohmann::json recipients,
                                               api::ShareEnd end, std::optional<std::string> idempotencyKey) {
  co_return co_await api_.bulkShare(std::move(phoneIds), std::move(recipients), end, std::move(idempotencyKey));
}

}  // namespace zelvo
