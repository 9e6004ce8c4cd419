#pragma once

#include "core/state/catalogue_store.h"
#include "core/state/learn_store.h"
#include "core/state/notification_settings_store.h"
#include "core/state/notifications_store.h"
#include "core/state/preferences_store.h"
#include "core/state/releases_store.h"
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
                          public NotificationService,
                          public NotificationSettingsService {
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
  Task<api::NotificationPage> notifications(std::int64_t limit) override;
  Task<void> markNotificationsRead(bool all, std::vector<std::string> ids) override;
  Task<void> registerPushToken(std::string platform, std::string token) override;
  Task<nlohmann::json> notificationSettings() override;
  Task<nlohmann::json> updateNotificationSettings(nlohmann::json settings) override;

 private:
  api::CloudPhoneApi& api_;
};

}  // namespace zelvo
