/*
 * Puts one final class behind thirteen service interfaces, with a single borrowed API client as
 * its whole state. Code that holds just one of those interfaces still reaches this object, so
 * calls from different areas meet in the same client. Calls return a Task to be awaited, apart
 * from seedIceServers, streaming, newIdempotencyKey and hasTokens, which answer directly. Each of
 * these methods is marked override, so a signature changed in an interface has to be changed here
 * too or the class stops compiling.
 */
#pragma once

#include "core/state/catalogue_store.h"
#include "core/state/files_store.h"
#include "core/state/learn_store.h"
#include "core/state/notification_settings_store.h"
#include "core/state/notifications_store.h"
#include "core/state/preferences_store.h"
#include "core/state/proxies_store.h"
#include "core/state/releases_store.h"
#include "core/state/sharing_store.h"
#include "core/state/renewals_store.h"
#include "core/state/support_store.h"
#include "core/state/viewer_support_store.h"
#include "core/state/wallet_store.h"

namespace zelvo::api {
// A forward declaration is enough because the class only keeps a reference to the client; a source
// file that calls through api_ needs the full definition.
class CloudPhoneApi;
}

namespace zelvo {

// The roles the area stores ask of the service, served by one client.
class ClientRoles final : public ReleaseService,
                          public PreferenceService,
                          public CatalogueService,
                          public WalletService,
                          public LearnService,
                          public SharingService,
                          public ProxiesService,
                          public FilesService,
                          public RenewalsService,
                          public NotificationService,
                          public NotificationSettingsService,
                          public SupportService,
                          public ViewerService {
 public:
  // Borrows the client without owning it, so the client has to outlive this object and the tasks
  // still running on it. Explicit, so that a client is not turned into a ClientRoles by an
  // implicit conversion.
  explicit ClientRoles(api::CloudPhoneApi& api) : api_(api) {}

  // Text arguments come by value here and below. When a method is defined as a coroutine, its
  // frame then owns the text across suspensions, whereas a reference to a caller's temporary could
  // dangle by the time the task resumes.
  Task<api::ApiAppRelease> appRelease(std::string arch) override;
  Task<nlohmann::json> preferences() override;
  // Preferences travel as raw JSON both ways, so the compiler checks neither the keys nor the
  // kinds of the values.
  Task<nlohmann::json> updatePreferences(nlohmann::json preferences) override;
  Task<std::vector<api::ApiPlan>> plans() override;
  Task<std::vector<api::ApiRegion>> regions() override;
  Task<std::vector<api::ApiOffer>> offers() override;
  // Returns void and not a Task, so there is nothing to await and no result that tells when any
  // work begun here has ended.
  void seedIceServers() override;
  // Hands out a mutable reference, not a copy: changes made through it are seen by other holders,
  // and it must not be kept beyond the life of the object it refers to.
  api::StreamingMemory& streaming() override;
  Task<api::ApiPaymentOptions> paymentOptions() override;
  Task<api::ApiWallet> wallet() override;
  Task<api::Page<api::ApiWalletEntry>> walletActivity() override;
  // An absent kind and a present but empty one are different arguments, so pass std::nullopt and
  // not "" when there is no kind to name.
  Task<std::vector<api::ApiInvoice>> invoices(std::optional<std::string> kind) override;
  // The document arrives whole in memory as bytes, unlike downloadFile, which is given a
  // destination on disk.
  Task<std::vector<std::uint8_t>> invoicePdf(std::string invoiceId) override;
  // Amounts are whole cents, here and in topUpWallet, which avoids the rounding of binary
  // fractions: 12.50 is passed as 1250.
  Task<std::string> walletCheckout(std::int64_t amountCents, bool saveCard) override;
  Task<std::vector<api::ApiPaymentMethod>> paymentMethods() override;
  Task<std::vector<api::ApiPaymentMethod>> setDefaultPaymentMethod(std::string id) override;
  // Yields nothing, while setDefaultPaymentMethod yields a list of methods; a caller that shows
  // them has to drop the entry itself or ask paymentMethods() again.
  Task<void> deletePaymentMethod(std::string id) override;
  Task<std::string> paymentMethodSetup() override;
  // Three plain strings in a row: a swapped code, plan or term still compiles, so the order needs
  // care at each call.
  Task<api::ApiCouponPreview> previewCoupon(std::string code, std::string plan, std::string term) override;
  // A retry of the same top-up has to carry the same key, since a fresh one marks it as a new
  // request. Take one key from newIdempotencyKey() for each intended payment.
  Task<api::ApiWallet> topUpWallet(std::int64_t amountCents, std::string idempotencyKey,
                                   std::optional<std::string> cardId) override;
  Task<std::vector<api::ApiNewsItem>> news() override;
  Task<std::vector<api::ApiNewsItem>> liveIncidents() override;
  Task<std::vector<nlohmann::json>> kbIndex() override;
  Task<std::vector<api::ApiLegalDocument>> legalDocuments() override;
  Task<nlohmann::json> publicRead(std::string path) override;
  // An absent result is distinct from a present but empty byte list, so test the optional before
  // reading the bytes.
  Task<std::optional<std::vector<std::uint8_t>>> articlePicture(std::string address) override;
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
  // Takes the phone's id, whereas acceptTransfer and declineTransfer take the transfer's. Both are
  // strings, so a mix-up compiles.
  Task<void> cancelTransfer(std::string phoneId) override;
  Task<std::vector<api::ApiShare>> deviceShares(std::string phoneId) override;
  Task<api::ApiShare> createShare(std::string phoneId, api::Recipient recipient, api::ShareEnd end) override;
  Task<api::ApiShare> updateShare(std::string phoneId, std::string shareId, api::ShareEnd end) override;
  Task<void> revokeShare(std::string phoneId, std::string shareId) override;
  Task<void> resendShareInvite(std::string phoneId, std::string shareId) override;
  // The proof is a required argument for either value of `allowed`, so switching the permission
  // off needs one just as switching it on does.
  Task<api::ApiShare> setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                        api::IdentityProof proof) override;
  // One `end` serves the whole call, so shares that need different ends need separate calls. The
  // recipients are untyped JSON here, unlike the Recipient of createShare.
  Task<api::ApiBulkShare> bulkShare(std::vector<std::string> phoneIds, nlohmann::json recipients, api::ShareEnd end,
                                    std::optional<std::string> idempotencyKey) override;
  Task<std::vector<api::ApiSavedProxy>> savedProxies() override;
  Task<api::ApiSavedProxy> createSavedProxy(std::string name, api::ProxyFields proxy) override;
  // Pairs the saved proxy with a list of device entries, of the type deleteSavedProxy also
  // returns; keeping only the first half loses them.
  Task<std::pair<api::ApiSavedProxy, std::vector<api::ApiProxyDeviceApply>>> updateSavedProxy(
      std::string id, std::string name, api::ProxyFields proxy) override;
  Task<std::vector<api::ApiProxyDeviceApply>> deleteSavedProxy(std::string id, bool detach) override;
  Task<api::ApiProxyImport> importSavedProxies(nlohmann::json proxies) override;
  Task<std::optional<api::ApiProxy>> deviceProxy(std::string phoneId) override;
  Task<api::ApiProxyResult> setDeviceProxy(std::string phoneId, api::ProxyFields proxy,
                                           std::vector<std::string> bypass) override;
  // The bypass list sits between the two ids, and swapping phoneId with savedProxyId still
  // compiles.
  Task<api::ApiProxyResult> useSavedProxy(std::string phoneId, std::vector<std::string> bypass,
                                          std::string savedProxyId) override;
  Task<api::ApiProxyResult> setDeviceProxyEnabled(std::string phoneId, bool enabled) override;
  Task<api::ApiProxyResult> clearDeviceProxy(std::string phoneId) override;
  Task<std::vector<api::ApiFileEntry>> listFiles(std::string phoneId, std::string folder) override;
  Task<api::ApiFileEntry> renameFile(std::string phoneId, std::string path, std::string name,
                                     std::optional<std::string> key) override;
  Task<api::ApiFileOpResult> deleteFiles(std::string phoneId, std::vector<std::string> paths,
                                         std::optional<std::string> key) override;
  Task<api::ApiFileEntry> makeFolder(std::string phoneId, std::string path, std::optional<std::string> key) override;
  Task<api::ApiFileOpResult> copyFiles(std::string phoneId, std::vector<std::string> paths, std::string to,
                                       std::optional<std::string> key) override;
  Task<api::ApiFileOpResult> moveFiles(std::string phoneId, std::vector<std::string> paths, std::string to,
                                       std::optional<std::string> key) override;
  // The control is shared with the caller, so it stays alive while either side holds it.
  Task<std::int64_t> downloadFile(std::string phoneId, std::string path, std::shared_ptr<api::TransferControl> control,
                                  std::filesystem::path destination) override;
  // The control comes before the path here, the reverse of downloadFile.
  Task<api::ApiFileRecord> uploadFile(std::string phoneId, std::shared_ptr<api::TransferControl> control,
                                      std::string destinationPath, api::UploadSource source) override;
  Task<nlohmann::json> installApk(std::string phoneId, std::shared_ptr<api::TransferControl> control,
                                  api::UploadSource source) override;
  Task<api::ApiSubscriptionView> subscriptionView(std::string phoneId) override;
  // The subscription changes take their key as a plain string, so the caller must supply one; the
  // file edits above let it be absent.
  Task<api::ApiSubscription> renewSubscription(std::string phoneId, std::string key) override;
  Task<api::ApiSubscription> extendSubscription(std::string phoneId, std::string termId,
                                                std::optional<std::string> coupon, std::string key) override;
  Task<api::ApiSubscription> setSubscriptionTerm(std::string phoneId, std::string termId, std::string key) override;
  Task<api::ApiUpgradeQuote> upgradeQuote(std::string phoneId) override;
  // Yields no subscription, unlike the renew, extend and term calls, so read subscriptionView()
  // afterwards to learn the new state.
  Task<void> upgradeSubscription(std::string phoneId, std::string planId, std::string key) override;
  Task<api::ApiRefundQuote> refundQuote(std::string phoneId) override;
  Task<api::ApiRefundResult> refundSubscription(std::string phoneId, std::string scope, std::string key) override;
  Task<api::ApiBulkRenew> bulkRenew(std::vector<std::string> phoneIds, std::string key,
                                    std::optional<std::string> term,
                                    std::map<std::string, std::string> terms) override;
  // Answers synchronously, so a key can be made and stored before the first attempt is awaited.
  std::string newIdempotencyKey() override;
  Task<api::NotificationPage> notifications(std::int64_t limit) override;
  Task<void> markNotificationsRead(bool all, std::vector<std::string> ids) override;
  Task<void> registerPushToken(std::string platform, std::string token) override;
  Task<nlohmann::json> notificationSettings() override;
  Task<nlohmann::json> updateNotificationSettings(nlohmann::json settings) override;
  Task<std::vector<api::ApiTicket>> supportTickets() override;
  Task<api::ApiTicketThread> supportTicket(std::string ticketId) override;
  Task<api::ApiTicket> createSupportTicket(api::NewTicket ticket, std::optional<SupportUpload> file) override;
  Task<api::ApiTicketMessage> replyToSupportTicket(std::string ticketId, std::string body,
                                                   std::optional<SupportUpload> file) override;
  Task<api::ApiTicket> markSupportTicketRead(std::string ticketId) override;
  Task<api::ApiTicket> solveSupportTicket(std::string ticketId) override;
  Task<api::ApiTicket> reopenSupportTicket(std::string ticketId) override;
  Task<api::ApiTicket> rateSupportTicket(std::string ticketId, std::int64_t score) override;
  Task<nlohmann::json> supportContact() override;
  Task<std::optional<std::vector<std::uint8_t>>> supportAttachment(std::string ticketId, std::string attachmentId,
                                                                   std::string address) override;
  Task<std::optional<std::vector<std::uint8_t>>> supportDocument(std::string ticketId, std::string attachmentId,
                                                                 std::string address) override;
  // The one const method, so it can be asked through a const reference. Constness does not reach
  // through api_, which stays usable as a non-const client.
  bool hasTokens() const override;
  Task<void> warmConnection() override;
  Task<api::ApiStreamSession> askStreamSession(std::string phoneId) override;
  // Takes the session's id and not the phone's, so the caller has to keep what askStreamSession
  // gave it until closing.
  Task<void> closeStreamSession(std::string sessionId) override;
  Task<api::ApiBiometricState> biometric(std::string phoneId) override;
  Task<bool> setBiometric(std::string phoneId, bool enabled) override;
  Task<void> enrollBiometric(std::string phoneId) override;
  Task<api::ApiBiometricLog> biometricLog(std::string phoneId, std::optional<std::string> before) override;
  Task<void> biometricWake(std::string phoneId) override;
  Task<api::ApiBiometricChallenge> biometricChallenge(std::string phoneId, std::string promptId) override;
  // Needs a challenge id, so biometricChallenge has to finish before this call can be made.
  Task<void> biometricTouch(std::string phoneId, std::string challengeId, nlohmann::json credential) override;

 private:
  // Cannot be pointed at another client later. The reference also rules out copy assignment, while
  // a copy-constructed object uses the same client.
  api::CloudPhoneApi& api_;
};

}  // namespace zelvo
