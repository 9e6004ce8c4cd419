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

Task<api::NotificationPage> ClientRoles::notifications(std::int64_t limit) {
  co_return co_await api_.notifications(limit);
}

Task<void> ClientRoles::markNotificationsRead(bool all, std::vector<std::string> ids) {
  std::optional<std::vector<std::string>> named;
  if (!all) named = std::move(ids);
  co_await api_.markNotificationsRead(all, std::move(named));
}

Task<void> ClientRoles::registerPushToken(std::string platform, std::string token) {
  co_await api_.registerPushToken(std::move(platform), std::move(token));
}

Task<nlohmann::json> ClientRoles::notificationSettings() {
  api::ApiNotificationSettings answer = co_await api_.notificationSettings();
  co_return answer.json();
}

Task<nlohmann::json> ClientRoles::updateNotificationSettings(nlohmann::json settings) {
  api::ApiNotificationSettings answer = co_await api_.updateNotificationSettings(std::move(settings));
  co_return answer.json();
}

}  // namespace zelvo
