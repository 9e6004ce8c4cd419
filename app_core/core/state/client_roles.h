#pragma once

#include "core/state/catalogue_store.h"
#include "core/state/learn_store.h"
#include "core/state/preferences_store.h"
#include "core/state/releases_store.h"
#include "core/state/sharing_store.h"
#include "core/state/wallet_store.h"

namespace zelvo::api {
class CloudPhoneApi;
}

namespace zelvo {

// The roles the area stores ask of the service, served by one client.
class ClientRoles final : public ReleaseService,
                          public PreferenceService,
                          public CatalogueService,
                          public WalletService,
                          public LearnService,
                          public SharingService {
 public:
  explicit ClientRoles(api::CloudPhoneApi& api) : api_(api) {}

  Task<api::ApiAppRelease> appRelease(std::string arch) override;
  Task<nlohmann::json> preferences() override;
  Task<nlohmann::json> updatePreferences(nlohmann::json preferences) override;
  Task<std::vector<api::ApiPlan>> plans() override;
  Task<std::vector<api::ApiRegion>> regions() override;
  Task<std::vector<api::ApiOffer>> offers() override;
  void seedIceServers() override;
  Task<api::ApiPaymentOptions> paymentOptions() override;
  Task<api::ApiWallet> wallet() override;
  Task<api::Page<api::ApiWalletEntry>> walletActivity() override;
  Task<std::vector<api::ApiInvoice>> invoices(std::optional<std::string> kind) override;
  Task<std::string> walletCheckout(std::int64_t amountCents, bool saveCard) override;
  Task<std::vector<api::ApiPaymentMethod>> paymentMethods() override;
  Task<std::vector<api::ApiPaymentMethod>> setDefaultPaymentMethod(std::string id) override;
  Task<void> deletePaymentMethod(std::string id) override;
  Task<std::string> paymentMethodSetup() override;
  Task<api::ApiCouponPreview> previewCoupon(std::string code, std::string plan, std::string term) override;
  Task<std::vector<api::ApiNewsItem>> news() override;
  Task<std::vector<api::ApiNewsItem>> liveIncidents() override;
  Task<std::vector<nlohmann::json>> kbIndex() override;
  Task<std::vector<api::ApiLegalDocument>> legalDocuments() override;
  Task<nlohmann::json> publicRead(std::string path) override;
  Task<std::vector<api::ApiShare>> incomingShares() override;
  Task<api::ApiShare> acceptShare(std::string shareId) override;
  Task<void> declineShare(std::string shareId) override;
  Task<api::ApiShareInvite> shareInvite(std::string code) override;
  Task<api::ApiShare> acceptShareInvite(std::string code) override;
  Task<std::vector<api::ApiTransfer>> incomingTransfers() override;
  Task<api::ApiTransfer> acceptTransfer(std::string transferId) override;
  Task<void> declineTransfer(std::string transferId) override;
  Task<api::ApiTransfer> offerTransfer(std::string phoneId, api::Recipient recipient, nlohmann::json carry,
                                       std::optional<std::string> message) override;
  Task<void> cancelTransfer(std::string phoneId) override;
  Task<std::vector<api::ApiShare>> deviceShares(std::string phoneId) override;
  Task<api::ApiShare> createShare(std::string phoneId, api::Recipient recipient, api::ShareEnd end) override;
  Task<api::ApiShare> updateShare(std::string phoneId, std::string shareId, api::ShareEnd end) override;
  Task<void> revokeShare(std::string phoneId, std::string shareId) override;
  Task<void> resendShareInvite(std::string phoneId, std::string shareId) override;
  Task<api::ApiShare> setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                        api::IdentityProof proof) override;
  Task<api::ApiBulkShare> bulkShare(std::vector<std::string> phoneIds, nlohmann::json recipients, api::ShareEnd end,
                                    std::optional<std::string> idempotencyKey) override;

 private:
  api::CloudPhoneApi& api_;
};

}  // namespace zelvo
