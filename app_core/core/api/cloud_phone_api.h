#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/api_transport.h"
#include "core/api/auth_tokens.h"
#include "core/api/dto/api_account.h"
#include "core/api/dto/biometric_views.h"
#include "core/api/dto/bulk_views.h"
#include "core/api/dto/device_login_views.h"
#include "core/api/dto/file_views.h"
#include "core/api/dto/catalogue_views.h"
#include "core/api/dto/notification_views.h"
#include "core/api/dto/phone_views.h"
#include "core/api/dto/proxy_views.h"
#include "core/api/dto/sharing_views.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/dto/stream_session_views.h"
#include "core/api/dto/subscription_views.h"
#include "core/api/dto/support_views.h"
#include "core/api/dto/wallet_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/kept_answers.h"
#include "core/api/path_segment.h"
#include "core/api/session_callbacks.h"
#include "core/api/token_store.h"
#include "core/api/transfer_control.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// How one JSON request is sent.
struct RequestOptions {
  bool auth = true;
  std::optional<nlohmann::ordered_json> body;  // keys go out in the order they were set
  std::optional<std::string> idempotencyKey;
  std::chrono::microseconds limit = std::chrono::seconds(30);
  std::map<std::string, std::string> query;
  bool retryOnUnauthorized = true;
  std::optional<std::string> bearer;  // overrides the session's access token (one attempt only)
  bool revalidate = false;            // GET only: serve a fresh kept answer, else revalidate it by its ETag
};

// The one client of the service's HTTP API: builds the address and headers, attaches the session's bearer (only
// towards the API origin), repairs an expired session with one refresh and one resend, reads and decodes the
// answer and types every failure as ApiException.
class CloudPhoneApi {
 public:
  struct Options {
    std::unique_ptr<TokenStore> tokens;          // an InMemoryTokenStore when none
    std::unique_ptr<ApiTransport> transport;     // createTransport() when none
    std::optional<std::string> baseUrl;          // ApiConfig::baseUrl() when none
    // ApiConfig::realtimeUrl() when none and the base address is the configured one; else the base address's own.
    std::optional<std::string> realtimeUrl;
  };
  CloudPhoneApi();
  explicit CloudPhoneApi(Options options);
  ~CloudPhoneApi();
  CloudPhoneApi(const CloudPhoneApi&) = delete;
  CloudPhoneApi& operator=(const CloudPhoneApi&) = delete;

  // The owner's session callbacks (the app state); none silences them. Not owned.
  void setCallbacks(SessionCallbacks* callbacks) { callbacks_ = callbacks; }

  // The decoded JSON object of a 2xx answer, with session repair when `auth` and `retryOnUnauthorized`.
  [[nodiscard]] Task<nlohmann::json> request(std::string method, std::string path, RequestOptions options = {});
  // One attempt, no session repair.
  [[nodiscard]] Task<nlohmann::json> requestOnce(std::string method, std::string path, RequestOptions options);
  // GET "/healthz" with only the user agent and the device header, to open a pooled connection ahead of use.
  [[nodiscard]] Task<void> openConnection();

  // The session in use.
  const std::optional<AuthTokens>& currentTokens() const { return currentTokens_; }
  std::uint64_t generation() const { return generation_; }
  TokenStore& tokenStore() { return *tokenStore_; }
  // Takes `tokens` as the session and writes them to the token store; `arrived` records when a new access token
  // was first seen, which times its refresh.
  [[nodiscard]] Task<void> adopt(AuthTokens tokens, bool arrived = true);
  // Takes the tokens of a sign-in (no account id yet) and reports a suspension it carries.
  [[nodiscard]] Task<void> adoptSignIn(AuthSession session);
  // Drops the session locally; clears the token store unless another process has stored another session since.
  [[nodiscard]] Task<void> signOut();
  // Refreshes the session once (shared by every concurrent caller); true when refreshed or taken over from the
  // store and still the same session generation.
  [[nodiscard]] Task<bool> tryRefresh();
  // True from 80 % of the access token's life measured from its arrival (or under 60 s left); never for a token
  // without a readable lifetime or one that ensureFreshAccess already tried.
  bool accessStale() const;
  // As stale, from 70 % of its life (or under 120 s left); never again for a token the early renewal tried.
  bool accessAgeing() const;
  void noteAgeingTried();
  // True while a refresh runs, else accessStale().
  bool accessNeedsRenewing() const { return refreshing_.has_value() || accessStale(); }
  // Waits for a running refresh (ignoring its failure), or refreshes a stale access token once.
  [[nodiscard]] Task<void> ensureFreshAccess();
  // In a viewer-window process: asks the owning window for its current access token instead of refreshing.
  using BorrowedToken = std::function<Task<std::optional<std::string>>()>;
  void setBorrowedToken(BorrowedToken source) { borrowedToken_ = std::move(source); }
  static constexpr std::chrono::seconds kBorrowLimit{12};
  KeptAnswers& keptAnswers() { return keptAnswers_; }

  // Whether the session's bearer and device id may travel with a request to `address`: the same scheme, host and
  // port as the base address, and never plain http except to a loopback host.
  bool sendsCredentialsTo(std::string_view address) const;
  // The endpoints this client was resolved to; everything that reaches the service on its behalf starts here.
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& realtimeUrl() const { return realtimeUrl_; }

  // "idem_" + the time in microseconds + four random 32-bit numbers, all in base 36.
  static std::string newIdempotencyKey();
  // Form encoding of a query: UTF-8, every byte outside the unreserved characters percent-encoded, space as "+".
  static std::string encodeQuery(const std::map<std::string, std::string>& query);
  // The answer body as text: brotli decoded when "content-encoding" says "br", strict UTF-8; else the network error.
  [[nodiscard]] static Task<std::string> textOf(ApiResponse& response);
  // An object as it is, an array as {"items": array}, anything else (or no JSON) none.
  static std::optional<nlohmann::json> decodeBody(std::string_view text);
  // The exception of an error answer, with the callbacks fired.
  ApiException typed(int status, const nlohmann::json& body);

  // ---- Stream sessions (stream_session_endpoints.cpp) ----------------------------------------------------------
  // New stream sessions are asked only through StreamTicketKeeper::ask (private below).
  // The view always names `sessionId`, whatever the answer says.
  [[nodiscard]] Task<ApiStreamSession> reissueStreamTicket(std::string sessionId);
  [[nodiscard]] Task<nlohmann::json> closeStreamSession(std::string sessionId);
  // Refreshes a stale session (or joins a running refresh), renews an ageing one ahead, then opens a connection to
  // the API ahead of use; never throws, logs a failure.
  [[nodiscard]] Task<void> warmConnection();
  // Refreshes an ageing access token once, ahead of its end; never throws, logs a failure.
  [[nodiscard]] Task<void> renewAhead();
  // Four connections opened at once at start-up; never throws, logs each failure.
  [[nodiscard]] Task<void> preconnect();
  // Set once the service turned out to have no ticket re-issue route.
  bool noTicketReissue = false;

  // ---- Phones (phone_endpoints.cpp) ----------------------------------------------------------------------------
  [[nodiscard]] Task<Page<ApiDevice>> devices(std::optional<std::string> cursor);
  [[nodiscard]] Task<ApiDeviceDetail> device(std::string phoneId);
  [[nodiscard]] Task<ApiDevice> createDevice(NewPhoneOrder order, std::string idempotencyKey);
  [[nodiscard]] Task<nlohmann::json> renameDevice(std::string phoneId, std::string name);
  [[nodiscard]] Task<nlohmann::json> setDeviceModel(std::string phoneId, std::string model);
  [[nodiscard]] Task<ApiProfileApply> applyDeviceProfile(std::string phoneId, std::string profileId);
  [[nodiscard]] Task<ApiDevice> updateDeviceStream(std::string phoneId, StreamSettingsChange change);
  [[nodiscard]] Task<nlohmann::json> deleteDevice(std::string phoneId);
  [[nodiscard]] Task<std::vector<ApiDeviceProfile>> deviceProfiles();
  [[nodiscard]] Task<ApiDevice> setRestartSchedule(std::string phoneId, nlohmann::json schedule);
  [[nodiscard]] Task<nlohmann::json> clearRestartSchedule(std::string phoneId);
  [[nodiscard]] Task<nlohmann::json> startDevice(std::string phoneId);
  [[nodiscard]] Task<nlohmann::json> stopDevice(std::string phoneId);
  [[nodiscard]] Task<nlohmann::json> restartDevice(std::string phoneId);
  [[nodiscard]] Task<bool> lockDevice(std::string phoneId);
  [[nodiscard]] Task<ResetMode> resetDevice(std::string phoneId, ResetMode mode);
  // Waits up to 310 s; repeat a lost answer with the same key.
  [[nodiscard]] Task<ApiBulkPower> bulkPower(PowerAction action, std::vector<std::string> phoneIds,
                                             std::string idempotencyKey);
  // The picture, none when the service has none (204), the kept bytes on a 304.
  [[nodiscard]] Task<std::optional<Bytes>> deviceThumbnail(std::string phoneId, bool small = false);
  std::optional<std::string> smallThumbnailEtag(const std::string& phoneId) const;
  void seedSmallThumbnail(const std::string& phoneId, std::string etag, Bytes bytes);
  [[nodiscard]] Task<std::optional<ApiThumbnail>> refreshThumbnail(std::string phoneId);
  [[nodiscard]] Task<ApiScreenshot> screenshot(std::string phoneId);
  [[nodiscard]] Task<ApiBiometricState> biometric(std::string phoneId);
  [[nodiscard]] Task<bool> setBiometric(std::string phoneId, bool enabled);
  [[nodiscard]] Task<nlohmann::json> enrollBiometric(std::string phoneId);
  [[nodiscard]] Task<ApiBiometricLog> biometricLog(std::string phoneId, std::optional<std::string> before);
  [[nodiscard]] Task<nlohmann::json> biometricWake(std::string phoneId);
  [[nodiscard]] Task<ApiBiometricChallenge> biometricChallenge(std::string phoneId, std::string promptId);
  [[nodiscard]] Task<nlohmann::json> biometricTouch(std::string phoneId, std::string challengeId,
                                                    nlohmann::json credential);

  // ---- Phone files (file_endpoints.cpp) ------------------------------------------------------------------------
  [[nodiscard]] Task<std::vector<ApiFileEntry>> listFiles(std::string phoneId, std::string folder);
  [[nodiscard]] Task<Bytes> downloadFile(std::string phoneId, std::string path,
                                         std::shared_ptr<TransferControl> control);
  // Streams the file to `destination` (replaced only once every byte arrived); gives the number of bytes.
  [[nodiscard]] Task<std::int64_t> downloadFile(std::string phoneId, std::string path,
                                                std::shared_ptr<TransferControl> control,
                                                std::filesystem::path destination);
  [[nodiscard]] Task<ApiFileRecord> uploadFile(std::string phoneId, std::shared_ptr<TransferControl> control,
                                               std::string destinationPath, UploadSource source);
  // The changes send `idempotencyKey` when given (a repeat after a lost answer), else a new one.
  [[nodiscard]] Task<ApiFileEntry> renameFile(std::string phoneId, std::string path, std::string newName,
                                              std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiFileEntry> makeFolder(std::string phoneId, std::string path,
                                              std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiFileOpResult> deleteFiles(std::string phoneId, std::vector<std::string> paths,
                                                  std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiFileOpResult> copyFiles(std::string phoneId, std::vector<std::string> paths,
                                                std::string destinationFolder,
                                                std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiFileOpResult> moveFiles(std::string phoneId, std::vector<std::string> paths,
                                                std::string destinationFolder,
                                                std::optional<std::string> idempotencyKey = std::nullopt);
  // Answers once the phone has installed the app.
  [[nodiscard]] Task<nlohmann::json> installApk(std::string phoneId, std::shared_ptr<TransferControl> control,
                                                UploadSource source);

  // ---- The account (account_endpoints.cpp) ---------------------------------------------------------------------
  // The account with the account keys that stand beside it merged in; a key inside the account wins.
  [[nodiscard]] Task<ApiAccount> account();
  [[nodiscard]] Task<ApiAccount> updateAccount(std::string name);
  // `dateOfBirth` is DateOfBirth::wire of the chosen date.
  [[nodiscard]] Task<ApiAccount> setDateOfBirth(std::string dateOfBirth);
  // Without a password or a code the DELETE carries no body at all.
  [[nodiscard]] Task<ApiAccountDeletion> deleteAccount(IdentityProof proof);
  [[nodiscard]] Task<ApiAccount> cancelAccountDeletion(IdentityProof proof);
  [[nodiscard]] Task<std::optional<Bytes>> avatar();
  [[nodiscard]] Task<ApiAccount> uploadAvatar(UploadSource source, std::string contentType);
  [[nodiscard]] Task<nlohmann::json> deleteAvatar();
  [[nodiscard]] Task<nlohmann::json> preferences();
  [[nodiscard]] Task<nlohmann::json> updatePreferences(nlohmann::json preferences);
  [[nodiscard]] Task<ApiNotificationSettings> notificationSettings();
  [[nodiscard]] Task<ApiNotificationSettings> updateNotificationSettings(nlohmann::json settings);
  [[nodiscard]] Task<nlohmann::json> registerPushToken(std::string platform, std::string token);
  [[nodiscard]] Task<std::vector<ApiLegalDocument>> legalDocuments();
  [[nodiscard]] Task<std::vector<ApiAccountSession>> accountSessions();
  [[nodiscard]] Task<nlohmann::json> revokeSession(std::string sessionId);
  // How many other sessions were ended.
  [[nodiscard]] Task<std::int64_t> revokeOtherSessions();
  [[nodiscard]] Task<nlohmann::json> changePassword(std::string currentPassword, std::string newPassword);
  [[nodiscard]] Task<nlohmann::json> requestEmailChange(std::string newEmail, IdentityProof proof,
                                                        std::optional<std::string> currentEmailCode);
  [[nodiscard]] Task<ApiAccount> confirmEmailChange(std::string code);
  [[nodiscard]] Task<nlohmann::json> resendEmailVerification();
  [[nodiscard]] Task<TwoFactorSetup> setupTwoFactor();
  [[nodiscard]] Task<nlohmann::json> enableTwoFactor(std::string code);
  [[nodiscard]] Task<nlohmann::json> disableTwoFactor(std::string code);
  [[nodiscard]] Task<nlohmann::json> sendEmailTwoFactorCode();
  [[nodiscard]] Task<nlohmann::json> enableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<nlohmann::json> disableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<std::vector<ApiPasskey>> passkeys();
  [[nodiscard]] Task<nlohmann::json> deletePasskey(std::string passkeyId);

  // ---- Catalogue, wallet and cards (billing_endpoints.cpp) -----------------------------------------------------
  [[nodiscard]] Task<std::vector<ApiPlan>> plans();
  // Also keeps the answer's ICE servers (taken again from a kept answer on a 304).
  [[nodiscard]] Task<std::vector<ApiRegion>> regions();
  // The ICE server objects of the last regions answer; none when it had no list.
  const std::optional<std::vector<nlohmann::json>>& iceServers() const { return iceServers_; }
  // Empty where the service has no offers route.
  [[nodiscard]] Task<std::vector<ApiOffer>> offers();
  [[nodiscard]] Task<ApiCouponPreview> previewCoupon(std::string code, std::string planId, std::string termId);
  [[nodiscard]] Task<ApiPaymentOptions> paymentOptions();
  [[nodiscard]] Task<ApiWallet> wallet();
  // The first 50 entries and the cursor after them.
  [[nodiscard]] Task<Page<ApiWalletEntry>> walletActivity();
  // The payment provider's page to open; empty when the answer names none.
  [[nodiscard]] Task<std::string> walletCheckout(std::int64_t amountCents, bool saveCard);
  // Charges a saved card: repeat an attempt whose answer was lost with the same key.
  [[nodiscard]] Task<ApiWallet> topUpWallet(std::int64_t amountCents, std::string idempotencyKey,
                                            std::optional<std::string> paymentMethodId);
  [[nodiscard]] Task<std::vector<ApiPaymentMethod>> paymentMethods();
  [[nodiscard]] Task<std::string> paymentMethodSetup();
  [[nodiscard]] Task<std::vector<ApiPaymentMethod>> setDefaultPaymentMethod(std::string paymentMethodId);
  [[nodiscard]] Task<nlohmann::json> deletePaymentMethod(std::string paymentMethodId);
  [[nodiscard]] Task<std::vector<ApiInvoice>> invoices(std::optional<std::string> kind = std::nullopt);

  // ---- Subscriptions (subscription_endpoints.cpp) --------------------------------------------------------------
  // Each change that moves money carries a fresh idempotency key unless the caller passes the key of the attempt
  // it repeats.
  [[nodiscard]] Task<ApiSubscriptionView> subscriptionView(std::string phoneId);
  [[nodiscard]] Task<ApiSubscription> updateSubscription(std::string phoneId, std::optional<bool> autoRenew,
                                                         std::optional<std::string> term,
                                                         std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiSubscription> renewSubscription(std::string phoneId,
                                                        std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiSubscription> extendSubscription(std::string phoneId, std::string termId,
                                                         std::optional<std::string> coupon,
                                                         std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiUpgradeQuote> upgradeQuote(std::string phoneId);
  [[nodiscard]] Task<ApiUpgradeResult> upgradeSubscription(std::string phoneId, std::string planId,
                                                           std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiRefundQuote> refundQuote(std::string phoneId);
  [[nodiscard]] Task<ApiRefundResult> refundSubscription(std::string phoneId, std::string scope,
                                                         std::optional<std::string> idempotencyKey = std::nullopt);
  // Waits up to 310 s; `terms` maps a phone id to its term id.
  [[nodiscard]] Task<ApiBulkRenew> bulkRenew(std::vector<std::string> phoneIds, std::string idempotencyKey,
                                             std::optional<std::string> term,
                                             std::map<std::string, std::string> terms = {});

  // ---- Sharing and transfers (sharing_endpoints.cpp) -----------------------------------------------------------
  [[nodiscard]] Task<std::vector<ApiShare>> deviceShares(std::string phoneId);
  [[nodiscard]] Task<ApiShare> createShare(std::string phoneId, Recipient recipient, ShareEnd end);
  [[nodiscard]] Task<ApiShare> updateShare(std::string phoneId, std::string shareId, ShareEnd end);
  [[nodiscard]] Task<nlohmann::json> revokeShare(std::string phoneId, std::string shareId);
  [[nodiscard]] Task<nlohmann::json> resendShareInvite(std::string phoneId, std::string shareId);
  [[nodiscard]] Task<ApiShare> setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                                 IdentityProof proof);
  [[nodiscard]] Task<std::vector<ApiShare>> incomingShares();
  [[nodiscard]] Task<ApiShare> acceptShare(std::string shareId);
  [[nodiscard]] Task<nlohmann::json> declineShare(std::string shareId);
  [[nodiscard]] Task<nlohmann::json> leaveShare(std::string shareId);
  // Public: readable while signed out.
  [[nodiscard]] Task<ApiShareInvite> shareInvite(std::string code);
  [[nodiscard]] Task<ApiShare> acceptShareInvite(std::string code);
  // Waits up to 310 s; `recipients` are objects made by the caller. A fresh key when none is given.
  [[nodiscard]] Task<ApiBulkShare> bulkShare(std::vector<std::string> phoneIds, nlohmann::json recipients,
                                             ShareEnd end, std::optional<std::string> idempotencyKey);
  // `carry` is TransferCarry::toJson of what goes with the phone.
  [[nodiscard]] Task<ApiTransfer> offerTransfer(std::string phoneId, Recipient recipient, nlohmann::json carry,
                                                std::optional<std::string> message);
  [[nodiscard]] Task<nlohmann::json> cancelTransfer(std::string phoneId);
  [[nodiscard]] Task<std::vector<ApiTransfer>> incomingTransfers();
  [[nodiscard]] Task<ApiTransfer> acceptTransfer(std::string transferId);
  [[nodiscard]] Task<nlohmann::json> declineTransfer(std::string transferId);

  // ---- Proxies (proxy_endpoints.cpp) ---------------------------------------------------------------------------
  [[nodiscard]] Task<std::optional<ApiProxy>> deviceProxy(std::string phoneId);
  // "username" goes out as null when none; "password" only when given.
  [[nodiscard]] Task<ApiProxyResult> setDeviceProxy(std::string phoneId, ProxyFields proxy,
                                                    std::vector<std::string> bypass);
  [[nodiscard]] Task<ApiProxyResult> useSavedProxy(std::string phoneId, std::vector<std::string> bypass,
                                                   std::string savedProxyId);
  [[nodiscard]] Task<ApiProxyResult> setDeviceProxyEnabled(std::string phoneId, bool enabled);
  // Falls back to setting an empty proxy where the service has no DELETE route (404 "unknown" or 405).
  [[nodiscard]] Task<ApiProxyResult> clearDeviceProxy(std::string phoneId);
  [[nodiscard]] Task<std::vector<ApiSavedProxy>> savedProxies();
  [[nodiscard]] Task<ApiSavedProxy> createSavedProxy(std::string name, ProxyFields proxy);
  [[nodiscard]] Task<std::pair<ApiSavedProxy, std::vector<ApiProxyDeviceApply>>> updateSavedProxy(
      std::string savedProxyId, std::string name, ProxyFields proxy);
  [[nodiscard]] Task<std::vector<ApiProxyDeviceApply>> deleteSavedProxy(std::string savedProxyId, bool detach);
  // At most 500 proxy objects per call, made by the caller.
  [[nodiscard]] Task<ApiProxyImport> importSavedProxies(nlohmann::json proxies);

  // ---- Support (support_endpoints.cpp) -------------------------------------------------------------------------
  struct Attachment {
    UploadSource source;
    std::string contentType;
  };
  [[nodiscard]] Task<std::vector<ApiTicket>> supportTickets();
  [[nodiscard]] Task<ApiTicketThread> supportTicket(std::string ticketId);
  // A JSON body without an attachment, a multipart upload with one.
  [[nodiscard]] Task<ApiTicket> createSupportTicket(NewTicket ticket, std::optional<Attachment> attachment);
  [[nodiscard]] Task<ApiTicketMessage> replyToSupportTicket(std::string ticketId, std::string body,
                                                            std::optional<Attachment> attachment);
  [[nodiscard]] Task<ApiTicket> markSupportTicketRead(std::string ticketId);
  [[nodiscard]] Task<ApiTicket> rateSupportTicket(std::string ticketId, std::int64_t score);
  [[nodiscard]] Task<ApiTicket> solveSupportTicket(std::string ticketId);
  [[nodiscard]] Task<ApiTicket> reopenSupportTicket(std::string ticketId);
  [[nodiscard]] Task<nlohmann::json> supportContact();
  // An attachment's picture, kept and revalidated; the session's bearer goes only to the API origin.
  [[nodiscard]] Task<std::optional<Bytes>> supportAttachment(std::string ticketId, std::string attachmentId,
                                                             std::string address);
  // A document's bytes, never kept.
  [[nodiscard]] Task<std::optional<Bytes>> supportDocument(std::string ticketId, std::string attachmentId,
                                                           std::string address);

  // ---- News, notifications, releases and flags (notice_endpoints.cpp) ------------------------------------------
  [[nodiscard]] Task<std::vector<ApiNewsItem>> news();
  [[nodiscard]] Task<std::vector<ApiNewsItem>> liveIncidents();
  [[nodiscard]] Task<std::vector<nlohmann::json>> kbIndex();
  // A public GET of `path` (ids in it already encoded by the caller) on the base address.
  [[nodiscard]] Task<nlohmann::json> requestPublic(std::string path);
  [[nodiscard]] Task<NotificationPage> notifications(std::int64_t limit);
  // Every notification when `all`, else the given ids.
  [[nodiscard]] Task<nlohmann::json> markNotificationsRead(bool all = false,
                                                           std::optional<std::vector<std::string>> ids = std::nullopt);
  // `architecture` is the running build's processor architecture.
  [[nodiscard]] Task<ApiAppRelease> appRelease(std::optional<std::string> architecture);
  // The features switched on: keys of "flags" whose value is exactly true.
  [[nodiscard]] Task<std::set<std::string>> featureFlags();

  // ---- Bytes: pictures, uploads, downloads (transfer_endpoints.cpp) --------------------------------------------
  struct ImageFetch {
    std::string accept = "image/jpeg";
    bool needsBytes = false;  // an empty picture is then the "empty_image" error
  };
  [[nodiscard]] Task<std::optional<Bytes>> fetchImage(std::string key, std::string address, ImageFetch how);
  struct UploadOptions {
    std::string contentType = "application/octet-stream";
    std::shared_ptr<TransferControl> control;
    std::vector<std::pair<std::string, std::string>> fields;  // text parts, in order
  };
  // Multipart POST to the base address + `path`, streamed chunk by chunk; the answer's JSON object.
  [[nodiscard]] Task<nlohmann::json> upload(std::string path, std::string fileField, UploadSource source,
                                            UploadOptions options);
  // GET of the base address + `path`, the body written to `sink` as it arrives.
  [[nodiscard]] Task<void> download(std::string path, std::map<std::string, std::string> query,
                                    std::shared_ptr<TransferControl> control, ByteSink& sink);
  [[nodiscard]] Task<Bytes> invoicePdfBytes(std::string invoiceId);
  // An image MIME type from the leading bytes, or none.
  static std::optional<std::string> imageTypeOf(const Bytes& bytes);
  // Double quotes as "%22", CR and LF removed.
  static std::string headerSafe(std::string_view text);

  // ---- Sign-in and session endpoints (auth_endpoints.cpp) ----
  // Public: no bearer, no session repair. A sign-in takes the session only once its whole answer was read.
  [[nodiscard]] Task<LoginResult> login(std::string email, std::string password);
  [[nodiscard]] Task<LoginResult> loginWithGoogle(std::string idToken, std::vector<std::string> agreements);
  [[nodiscard]] Task<AuthSession> verifyTwoFactor(std::string challenge, std::string code);
  [[nodiscard]] Task<void> sendTwoFactorCode(std::string challenge);
  // `dateOfBirth` is DateOfBirth::wire of the given date. ("register" is a reserved word.)
  [[nodiscard]] Task<AuthSession> registerAccount(std::string email, std::string password,
                                                  std::vector<std::string> agreements,
                                                  std::optional<std::string> dateOfBirth);
  [[nodiscard]] Task<void> requestPasswordReset(std::string email);
  [[nodiscard]] Task<void> verifyEmail(std::string email, std::string code);
  [[nodiscard]] Task<ApiDeviceLoginStart> startDeviceLogin(std::string deviceName);
  [[nodiscard]] Task<ApiDeviceLoginPoll> pollDeviceLogin(std::string requestId, std::string deviceSecret);
  // Approving another computer from this signed-in one.
  [[nodiscard]] Task<ApiDeviceLoginRequest> deviceLoginRequest(std::string requestId);
  [[nodiscard]] Task<void> approveDeviceLogin(std::string requestId, std::string userCode);
  [[nodiscard]] Task<void> denyDeviceLogin(std::string requestId);
  // Tells the service that this session ends (refreshing once if the access token is refused); leaves the local
  // session to the caller's signOut. A borrowed session is never logged out.
  [[nodiscard]] Task<void> logout(std::optional<std::string> pushToken = std::nullopt);
  // Local session operations.
  [[nodiscard]] Task<bool> restoreSession();
  [[nodiscard]] Task<void> resumeSession(AuthTokens tokens);
  [[nodiscard]] Task<void> tagAccount(std::string accountId);
  void adoptBorrowedSession(std::string accessToken);
  [[nodiscard]] Task<void> detachSession();
  [[nodiscard]] Task<void> forceSignOut();
  void forgetAnswers(const std::string& accountId) { keptAnswers_.forget(accountId); }
  // The realtime channel's token source: none while signed out or when the forced refresh did not succeed.
  [[nodiscard]] Task<std::optional<std::string>> realtimeToken(bool forceRefresh = false);
  void refreshUserAgent();
  // ---- end of sign-in and session endpoints ----

 private:
  friend class StreamTicketKeeper;
  [[nodiscard]] Task<ApiStreamSession> createStreamSession(std::string phoneId);
  [[nodiscard]] Task<ApiStreamSession> createBackgroundStreamSession(std::string phoneId);

  enum class RefreshOutcome { refreshed, tookOver, declined, refused, lost, failed };
  struct Exchange {
    int status = 0;
    std::string text;
    std::optional<std::string> etag;
    std::optional<std::string> cacheControl;
  };

  [[nodiscard]] Task<nlohmann::json> withAuthRepair(std::string method, std::string path, RequestOptions options);
  // Session repair around any attempt: one refresh and one resend after a 401. The attempt may run twice.
  [[nodiscard]] Task<void> withRepair(std::function<Task<void>()> attempt);
  // Awaits `task` and keeps its value, for an attempt of `withRepair`.
  template <class T>
  static Task<void> keepInto(Task<T> task, std::optional<T>* out) {
    out->emplace(co_await std::move(task));
  }
  [[nodiscard]] Task<Exchange> exchange(std::string method, std::string address, bool credentials,
                                        std::optional<std::string> bearer, std::optional<std::string> ifNoneMatch,
                                        const RequestOptions& options);
  void identify(ApiRequest& request) const;

  // Transfers (transfer_endpoints.cpp).
  struct KeptImage {
    std::string etag;
    Bytes bytes;
  };
  [[nodiscard]] Task<std::optional<Bytes>> fetchImageOnce(std::string key, std::string address, ImageFetch how);
  [[nodiscard]] Task<nlohmann::json> uploadOnce(std::string address, std::string fileField, UploadSource source,
                                                UploadOptions options, std::string boundary);
  [[nodiscard]] Task<void> downloadOnce(std::string address, std::shared_ptr<TransferControl> control,
                                        ByteSink* sink);
  [[nodiscard]] Task<Bytes> invoicePdfOnce(std::string address);
  // The bearer for `address`: the session's access token, only towards the API origin.
  std::optional<std::string> bearerFor(std::string_view address) const;
  std::map<std::string, KeptImage> images_;
  [[nodiscard]] Task<nlohmann::json> sendTicketFields(std::string path,
                                                      std::vector<std::pair<std::string, std::string>> fields,
                                                      std::optional<Attachment> attachment);
  void noteSuspended(const ApiException& error, std::uint64_t generation);

  [[nodiscard]] Task<LoginResult> signInFrom(nlohmann::json answer);
  [[nodiscard]] Task<RefreshOutcome> borrowRefresh(std::uint64_t generation);
  [[nodiscard]] Task<void> runRefresh(std::uint64_t generation, AuthTokens tokens, Completer<RefreshOutcome> done);
  [[nodiscard]] Task<RefreshOutcome> refreshUnderGuard(std::uint64_t generation, AuthTokens tokens);
  [[nodiscard]] Task<void> clearUnderGuard(std::optional<AuthTokens> old);
  [[nodiscard]] Task<void> logoutQuietly(std::string accessToken);
  void dropSession();
  void noteArrival(const std::string& accessToken);
  bool ageingBy(double share, std::chrono::seconds margin) const;

  std::unique_ptr<TokenStore> tokenStore_;
  std::unique_ptr<ApiTransport> transport_;
  std::string baseUrl_;
  std::string realtimeUrl_;
  std::optional<AuthTokens> currentTokens_;
  std::optional<Future<RefreshOutcome>> refreshing_;
  std::uint64_t generation_ = 0;
  SessionCallbacks* callbacks_ = nullptr;
  BorrowedToken borrowedToken_;
  KeptAnswers keptAnswers_;
  std::map<std::string, Instant> arrivals_;
  std::optional<std::string> staleTriedToken_;
  std::optional<std::string> ageingTriedToken_;
  std::optional<std::vector<nlohmann::json>> iceServers_;
  AliveGuard alive_;
};

}  // namespace zelvo::api
