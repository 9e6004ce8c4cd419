/*
 * Forwards the app's reads and actions on the catalogue, payments, sharing, proxies, files,
 * support and biometrics to the API client behind api_. A typical method is a coroutine that takes
 * its arguments by value, moves them into one client call and awaits the answer. Nothing is caught
 * here, so a failure thrown by the client reaches the caller unchanged. A few methods reshape
 * arguments, turn a typed answer into JSON or drop an answer. What outlasts a call stays with the
 * client, as with the ICE servers, for which regions must be answered before seedIceServers is
 * called.
 */
#include "core/state/client_roles.h"

#include "core/api/cloud_phone_api.h"
#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/learn/article_pictures.h"

namespace zelvo {

// The string lives in this coroutine's frame, so the caller's own copy may be gone while the
// request is still running.
Task<api::ApiAppRelease> ClientRoles::appRelease(std::string arch) { co_return co_await api_.appRelease(std::move(arch)); }

Task<nlohmann::json> ClientRoles::preferences() { co_return co_await api_.preferences(); }

// Returns the client's answer, not the JSON that was passed in, so a caller should go on with the
// returned value.
Task<nlohmann::json> ClientRoles::updatePreferences(nlohmann::json preferences) {
  co_return co_await api_.updatePreferences(std::move(preferences));
}

// Gives the views as they come. CatalogueStore turns such views into models itself, with planFrom
// and regionFrom.
Task<std::vector<api::ApiPlan>> ClientRoles::plans() { co_return co_await api_.plans(); }

// The answer may also carry ICE servers, which are read from the client afterwards by
// seedIceServers.
Task<std::vector<api::ApiRegion>> ClientRoles::regions() { co_return co_await api_.regions(); }

// The list is unfiltered here; short, free and refused offers are taken out later by offersToShow.
Task<std::vector<api::ApiOffer>> ClientRoles::offers() { co_return co_await api_.offers(); }

Task<std::vector<api::ApiNewsItem>> ClientRoles::news() { co_return co_await api_.news(); }

Task<std::vector<api::ApiNewsItem>> ClientRoles::liveIncidents() { co_return co_await api_.liveIncidents(); }

// Entries stay raw JSON, so checking their fields is left to the caller.
Task<std::vector<nlohmann::json>> ClientRoles::kbIndex() { co_return co_await api_.kbIndex(); }

Task<std::vector<api::ApiLegalDocument>> ClientRoles::legalDocuments() { co_return co_await api_.legalDocuments(); }

// Takes a path instead of having a typed method for each read, so the caller must know the shape
// of the JSON it gets.
Task<nlohmann::json> ClientRoles::publicRead(std::string path) { co_return co_await api_.requestPublic(std::move(path)); }

// An empty optional from the client is passed on as it is, so callers must handle a missing
// picture apart from an exception.
Task<std::optional<std::vector<std::uint8_t>>> ClientRoles::articlePicture(std::string address) {
  // The fields are filled by position, so a change in the order of ImageFetch's members would
  // change their meaning here. The size limit is the one ArticlePictures declares.
  api::BytesClient::ImageFetch how{"image/*", false, ArticlePictures::kMaxPictureBytes, true};
  // Built before the address is moved away on the next line. The prefix keeps article pictures
  // apart from other keys: "a.png" becomes "article:a.png".
  std::string key = "article:" + address;
  co_return co_await api_.fetchImage(std::move(key), std::move(address), std::move(how));
}

// Hands out a reference to the client's own object, not a copy, so changes made through it are
// seen by the client's other users.
api::StreamingMemory& ClientRoles::streaming() { return api_.streaming(); }

void ClientRoles::seedIceServers() {
  // Without servers in hand nothing is seeded, and what the streaming memory already holds stays.
  // Otherwise it gets a JSON copy, independent of the client's list.
  if (const auto& servers = api_.iceServers()) api_.streaming().iceServers.seed(nlohmann::json(*servers));
}

Task<api::ApiPaymentOptions> ClientRoles::paymentOptions() { co_return co_await api_.paymentOptions(); }

Task<api::ApiWallet> ClientRoles::wallet() { co_return co_await api_.wallet(); }

// Returns a single page. There is no parameter for a later one, so this is not a way to walk the
// whole history.
Task<api::Page<api::ApiWalletEntry>> ClientRoles::walletActivity() { co_return co_await api_.walletActivity(); }

// An absent kind is forwarded as absent and is not replaced by a default here.
Task<std::vector<api::ApiInvoice>> ClientRoles::invoices(std::optional<std::string> kind) {
  co_return co_await api_.invoices(std::move(kind));
}

// The document comes back as one block of bytes held in memory, not as a stream or a file.
Task<std::vector<std::uint8_t>> ClientRoles::invoicePdf(std::string invoiceId) {
  co_return co_await api_.invoicePdfBytes(std::move(invoiceId));
}

// The amount is in whole cents, so 1250 means 12.50. It is not checked here for zero or negative
// values.
Task<std::string> ClientRoles::walletCheckout(std::int64_t amountCents, bool saveCard) {
  co_return co_await api_.walletCheckout(amountCents, saveCard);
}

Task<std::vector<api::ApiPaymentMethod>> ClientRoles::paymentMethods() { co_return co_await api_.paymentMethods(); }

// Answers with a list of methods rather than the one changed, so a caller can replace what it
// shows in one step.
Task<std::vector<api::ApiPaymentMethod>> ClientRoles::setDefaultPaymentMethod(std::string id) {
  co_return co_await api_.setDefaultPaymentMethod(std::move(id));
}

// There is no result to inspect: a normal return means the client's call succeeded, and a failure
// arrives as an exception.
Task<void> ClientRoles::deletePaymentMethod(std::string id) { co_await api_.deletePaymentMethod(std::move(id)); }

Task<std::string> ClientRoles::paymentMethodSetup() { co_return co_await api_.paymentMethodSetup(); }

// The three arguments are all strings, so the compiler will not notice a swap. The order is code,
// plan, term.
Task<api::ApiCouponPreview> ClientRoles::previewCoupon(std::string code, std::string plan, std::string term) {
  co_return co_await api_.previewCoupon(std::move(code), std::move(plan), std::move(term));
}

// ---- Sharing --------------------------------------------------------------------------------------------------------

Task<std::vector<api::ApiShare>> ClientRoles::incomingShares() { co_return co_await api_.incomingShares(); }

// Takes the id of a share; acceptShareInvite below takes an invite code. Both are strings, so
// mixing them up still compiles.
Task<api::ApiShare> ClientRoles::acceptShare(std::string shareId) { co_return co_await api_.acceptShare(std::move(shareId)); }

Task<void> ClientRoles::declineShare(std::string shareId) { co_await api_.declineShare(std::move(shareId)); }

Task<api::ApiShareInvite> ClientRoles::shareInvite(std::string code) { co_return co_await api_.shareInvite(std::move(code)); }

Task<api::ApiShare> ClientRoles::acceptShareInvite(std::string code) {
  co_return co_await api_.acceptShareInvite(std::move(code));
}

Task<std::vector<api::ApiTransfer>> ClientRoles::incomingTransfers() { co_return co_await api_.incomingTransfers(); }

// Accepting and declining name the transfer by its own id, while cancelTransfer names it by the
// phone.
Task<api::ApiTransfer> ClientRoles::acceptTransfer(std::string transferId) {
  co_return co_await api_.acceptTransfer(std::move(transferId));
}

Task<void> ClientRoles::declineTransfer(std::string transferId) { co_await api_.declineTransfer(std::move(transferId)); }

Task<api::ApiTransfer> ClientRoles::offerTransfer(std::string phoneId, api::Recipient recipient, nlohmann::json carry,
                                                  std::optional<std::string> message) {
  // The arguments are moved out by this call, so they must not be read after it. The named task
  // stays in the frame until its answer is in.
  Task<api::ApiTransfer> offering =
      api_.offerTransfer(std::move(phoneId), std::move(recipient), std::move(carry), std::move(message));
  co_return co_await std::move(offering);
}

// Needs the phone's id, not the transfer's, unlike acceptTransfer and declineTransfer.
Task<void> ClientRoles::cancelTransfer(std::string phoneId) { co_await api_.cancelTransfer(std::move(phoneId)); }

Task<std::vector<api::ApiShare>> ClientRoles::deviceShares(std::string phoneId) {
  co_return co_await api_.deviceShares(std::move(phoneId));
}

// The end is handed on as it is, without being compared with the current time.
Task<api::ApiShare> ClientRoles::createShare(std::string phoneId, api::Recipient recipient, api::ShareEnd end) {
  Task<api::ApiShare> creating = api_.createShare(std::move(phoneId), std::move(recipient), end);
  co_return co_await std::move(creating);
}

// The phone's id comes before the share's, as in the other methods here that change an existing
// share.
Task<api::ApiShare> ClientRoles::updateShare(std::string phoneId, std::string shareId, api::ShareEnd end) {
  Task<api::ApiShare> updating = api_.updateShare(std::move(phoneId), std::move(shareId), end);
  co_return co_await std::move(updating);
}

Task<void> ClientRoles::revokeShare(std::string phoneId, std::string shareId) {
  co_await api_.revokeShare(std::move(phoneId), std::move(shareId));
}

Task<void> ClientRoles::resendShareInvite(std::string phoneId, std::string shareId) {
  co_await api_.resendShareInvite(std::move(phoneId), std::move(shareId));
}

// The proof is moved into the request and not kept, so a second call needs a proof of its own.
Task<api::ApiShare> ClientRoles::setShareBiometric(std::string phoneId, std::string shareId, bool allowed,
                                                   api::IdentityProof proof) {
  Task<api::ApiShare> setting = api_.setShareBiometric(std::move(phoneId), std::move(shareId), allowed, std::move(proof));
  co_return co_await std::move(setting);
}

// Covers several phones and recipients in one request. The optional key, if given, lets the
// service recognise a repeat; without one, none is made up here.
Task<api::ApiBulkShare> ClientRoles::bulkShare(std::vector<std::string> phoneIds, nlohmann::json recipients,
                                               api::ShareEnd end, std::optional<std::string> idempotencyKey) {
  Task<api::ApiBulkShare> sharing =
      api_.bulkShare(std::move(phoneIds), std::move(recipients), end, std::move(idempotencyKey));
  co_return co_await std::move(sharing);
}

// ---- Proxies -------------------------------------------------------------------------------------------------------

Task<std::vector<api::ApiSavedProxy>> ClientRoles::savedProxies() { co_return co_await api_.savedProxies(); }

Task<api::ApiSavedProxy> ClientRoles::createSavedProxy(std::string name, api::ProxyFields proxy) {
  Task<api::ApiSavedProxy> creating = api_.createSavedProxy(std::move(name), std::move(proxy));
  co_return co_await std::move(creating);
}

// The pair holds the saved proxy and a list of entries per device, so a caller that reads only the
// first part misses what concerned the phones.
Task<std::pair<api::ApiSavedProxy, std::vector<api::ApiProxyDeviceApply>>> ClientRoles::updateSavedProxy(
    std::string id, std::string name, api::ProxyFields proxy) {
  auto updating = api_.updateSavedProxy(std::move(id), std::move(name), std::move(proxy));
  co_return co_await std::move(updating);
}

// The detach choice goes to the client unchanged and has no default here, so each caller has to
// decide it.
Task<std::vector<api::ApiProxyDeviceApply>> ClientRoles::deleteSavedProxy(std::string id, bool detach) {
  co_return co_await api_.deleteSavedProxy(std::move(id), detach);
}

Task<api::ApiProxyImport> ClientRoles::importSavedProxies(nlohmann::json proxies) {
  co_return co_await api_.importSavedProxies(std::move(proxies));
}

// An empty optional is a regular answer, distinct from a failed request, which throws.
Task<std::optional<api::ApiProxy>> ClientRoles::deviceProxy(std::string phoneId) {
  co_return co_await api_.deviceProxy(std::move(phoneId));
}

// Sends the proxy's fields themselves, whereas useSavedProxy refers to a stored proxy by its id.
Task<api::ApiProxyResult> ClientRoles::setDeviceProxy(std::string phoneId, api::ProxyFields proxy,
                                                      std::vector<std::string> bypass) {
  Task<api::ApiProxyResult> setting = api_.setDeviceProxy(std::move(phoneId), std::move(proxy), std::move(bypass));
  co_return co_await std::move(setting);
}

// The bypass list stands before the saved proxy's id, a different order from setDeviceProxy, where
// it comes last.
Task<api::ApiProxyResult> ClientRoles::useSavedProxy(std::string phoneId, std::vector<std::string> bypass,
                                                     std::string savedProxyId) {
  co_return co_await api_.useSavedProxy(std::move(phoneId), std::move(bypass), std::move(savedProxyId));
}

// Sends just the switch and no proxy fields, so it does not need the current settings at hand.
Task<api::ApiProxyResult> ClientRoles::setDeviceProxyEnabled(std::string phoneId, bool enabled) {
  co_return co_await api_.setDeviceProxyEnabled(std::move(phoneId), enabled);
}

Task<api::ApiProxyResult> ClientRoles::clearDeviceProxy(std::string phoneId) {
  co_return co_await api_.clearDeviceProxy(std::move(phoneId));
}

// ---- A phone's files -----------------------------------------------------------------------------------------------

Task<std::vector<api::ApiFileEntry>> ClientRoles::listFiles(std::string phoneId, std::string folder) {
  co_return co_await api_.listFiles(std::move(phoneId), std::move(folder));
}

// The path names the existing entry and the name is passed separately, so the two must not be
// joined by the caller.
Task<api::ApiFileEntry> ClientRoles::renameFile(std::string phoneId, std::string path, std::string name,
                                                std::optional<std::string> key) {
  co_return co_await api_.renameFile(std::move(phoneId), std::move(path), std::move(name), std::move(key));
}

// All paths travel in one request and share one result, so its content has to be read to learn how
// they fared.
Task<api::ApiFileOpResult> ClientRoles::deleteFiles(std::string phoneId, std::vector<std::string> paths,
                                                    std::optional<std::string> key) {
  co_return co_await api_.deleteFiles(std::move(phoneId), std::move(paths), std::move(key));
}

Task<api::ApiFileEntry> ClientRoles::makeFolder(std::string phoneId, std::string path,
                                                std::optional<std::string> key) {
  co_return co_await api_.makeFolder(std::move(phoneId), std::move(path), std::move(key));
}

// Several sources go to one destination, and the optional key applies to the request as a whole,
// not to a single path.
Task<api::ApiFileOpResult> ClientRoles::copyFiles(std::string phoneId, std::vector<std::string> paths, std::string to,
                                                  std::optional<std::string> key) {
  co_return co_await api_.copyFiles(std::move(phoneId), std::move(paths), std::move(to), std::move(key));
}

Task<api::ApiFileOpResult> ClientRoles::moveFiles(std::string phoneId, std::vector<std::string> paths, std::string to,
                                                  std::optional<std::string> key) {
  co_return co_await api_.moveFiles(std::move(phoneId), std::move(paths), std::move(to), std::move(key));
}

// The control is shared, so a caller that keeps its own pointer can still reach it while the
// transfer runs. The result is a number, not the file's contents.
Task<std::int64_t> ClientRoles::downloadFile(std::string phoneId, std::string path,
                                             std::shared_ptr<api::TransferControl> control,
                                             std::filesystem::path destination) {
  co_return co_await api_.downloadFile(std::move(phoneId), std::move(path), std::move(control), std::move(destination));
}

// The source is moved into the request, so a second attempt needs a new one. Note that the control
// comes before the destination path.
Task<api::ApiFileRecord> ClientRoles::uploadFile(std::string phoneId, std::shared_ptr<api::TransferControl> control,
                                                 std::string destinationPath, api::UploadSource source) {
  Task<api::ApiFileRecord> sending =
      api_.uploadFile(std::move(phoneId), std::move(control), std::move(destinationPath), std::move(source));
  co_return co_await std::move(sending);
}

// Unlike uploadFile it takes no destination path, and it answers with raw JSON instead of a file
// record.
Task<nlohmann::json> ClientRoles::installApk(std::string phoneId, std::shared_ptr<api::TransferControl> control,
                                             api::UploadSource source) {
  Task<nlohmann::json> sending = api_.installApk(std::move(phoneId), std::move(control), std::move(source));
  co_return co_await std::move(sending);
}

// The key is required here. Repeating the same top-up with the same key lets the service recognise
// the repeat; a new key makes it a new request.
Task<api::ApiWallet> ClientRoles::topUpWallet(std::int64_t amountCents, std::string idempotencyKey,
                                              std::optional<std::string> cardId) {
  co_return co_await api_.topUpWallet(amountCents, std::move(idempotencyKey), std::move(cardId));
}

Task<api::ApiSubscriptionView> ClientRoles::subscriptionView(std::string phoneId) {
  co_return co_await api_.subscriptionView(std::move(phoneId));
}

Task<api::ApiSubscription> ClientRoles::renewSubscription(std::string phoneId, std::string key) {
  co_return co_await api_.renewSubscription(std::move(phoneId), std::move(key));
}

// The coupon may be absent, but the term and the key may not. An absent coupon is forwarded as
// such.
Task<api::ApiSubscription> ClientRoles::extendSubscription(std::string phoneId, std::string termId,
                                                           std::optional<std::string> coupon, std::string key) {
  co_return co_await api_.extendSubscription(std::move(phoneId), std::move(termId), std::move(coupon),
                                             std::move(key));
}

Task<api::ApiSubscription> ClientRoles::setSubscriptionTerm(std::string phoneId, std::string termId,
                                                            std::string key) {
  // The empty second argument leaves that part of the update unset, so this request names a new
  // term and nothing else.
  co_return co_await api_.updateSubscription(std::move(phoneId), std::nullopt, std::move(termId), std::move(key));
}

Task<api::ApiUpgradeQuote> ClientRoles::upgradeQuote(std::string phoneId) {
  co_return co_await api_.upgradeQuote(std::move(phoneId));
}

// The client's answer is awaited and then dropped. A failure still throws, so a normal return
// means the call went through.
Task<void> ClientRoles::upgradeSubscription(std::string phoneId, std::string planId, std::string key) {
  (void)co_await api_.upgradeSubscription(std::move(phoneId), std::move(planId), std::move(key));
}

Task<api::ApiRefundQuote> ClientRoles::refundQuote(std::string phoneId) {
  co_return co_await api_.refundQuote(std::move(phoneId));
}

// The scope is a plain string and is not checked against a set of allowed values before it is
// sent.
Task<api::ApiRefundResult> ClientRoles::refundSubscription(std::string phoneId, std::string scope, std::string key) {
  co_return co_await api_.refundSubscription(std::move(phoneId), std::move(scope), std::move(key));
}

// Both the single term and the map of terms are forwarded side by side; no precedence between them
// is settled here.
Task<api::ApiBulkRenew> ClientRoles::bulkRenew(std::vector<std::string> phoneIds, std::string key,
                                               std::optional<std::string> term,
                                               std::map<std::string, std::string> terms) {
  co_return co_await api_.bulkRenew(std::move(phoneIds), std::move(key), std::move(term), std::move(terms));
}

// Uses a static function and sends nothing. The caller should hold on to the key and pass the same
// one when it repeats an action.
std::string ClientRoles::newIdempotencyKey() { return api::CloudPhoneApi::newIdempotencyKey(); }

Task<api::NotificationPage> ClientRoles::notifications(std::int64_t limit) {
  co_return co_await api_.notifications(limit);
}

// With all set, the ids are ignored and no list is sent. Without it, {"a", "b"} is sent as given,
// and an empty vector is sent as an empty list, which differs from no list.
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
  // The JSON is taken while the typed answer is still alive in this frame, so the caller does not
  // depend on the API's type.
  co_return answer.json();
}

// Returns the settings from the client's answer, which may differ from the JSON passed in, so the
// answer is the one to show.
Task<nlohmann::json> ClientRoles::updateNotificationSettings(nlohmann::json settings) {
  api::ApiNotificationSettings answer = co_await api_.updateNotificationSettings(std::move(settings));
  co_return answer.json();
}

// ---- Support ------------------------------------------------------------------------------------------------------

namespace {

// No file gives no attachment. Otherwise the source and the content type are moved out of the
// by-value parameter, so the upload is not copied again.
std::optional<api::CloudPhoneApi::Attachment> attachmentOf(std::optional<SupportUpload> file) {
  if (!file) return std::nullopt;
  return api::CloudPhoneApi::Attachment{std::move(file->source), std::move(file->contentType)};
}

}  // namespace

Task<std::vector<api::ApiTicket>> ClientRoles::supportTickets() { co_return co_await api_.supportTickets(); }

Task<api::ApiTicketThread> ClientRoles::supportTicket(std::string ticketId) {
  co_return co_await api_.supportTicket(std::move(ticketId));
}

// The file is converted while the call's arguments are built, so one client call carries both the
// ticket and its attachment.
Task<api::ApiTicket> ClientRoles::createSupportTicket(api::NewTicket ticket, std::optional<SupportUpload> file) {
  co_return co_await api_.createSupportTicket(std::move(ticket), attachmentOf(std::move(file)));
}

// The body is sent as given, even when empty; the file is optional, as in createSupportTicket.
Task<api::ApiTicketMessage> ClientRoles::replyToSupportTicket(std::string ticketId, std::string body,
                                                              std::optional<SupportUpload> file) {
  co_return co_await api_.replyToSupportTicket(std::move(ticketId), std::move(body), attachmentOf(std::move(file)));
}

// Like solving, reopening and rating, this answers with a ticket, which the caller can use in
// place of the one it holds.
Task<api::ApiTicket> ClientRoles::markSupportTicketRead(std::string ticketId) {
  co_return co_await api_.markSupportTicketRead(std::move(ticketId));
}

Task<api::ApiTicket> ClientRoles::solveSupportTicket(std::string ticketId) {
  co_return co_await api_.solveSupportTicket(std::move(ticketId));
}

Task<api::ApiTicket> ClientRoles::reopenSupportTicket(std::string ticketId) {
  co_return co_await api_.reopenSupportTicket(std::move(ticketId));
}

// The score's range is not checked here, so a value out of range is passed on like any other.
Task<api::ApiTicket> ClientRoles::rateSupportTicket(std::string ticketId, std::int64_t score) {
  co_return co_await api_.rateSupportTicket(std::move(ticketId), score);
}

Task<nlohmann::json> ClientRoles::supportContact() { co_return co_await api_.supportContact(); }

// The result may be an empty optional, which the caller has to tell apart from an empty block of
// bytes.
Task<std::optional<std::vector<std::uint8_t>>> ClientRoles::supportAttachment(std::string ticketId,
                                                                              std::string attachmentId,
                                                                              std::string address) {
  co_return co_await api_.supportAttachment(std::move(ticketId), std::move(attachmentId), std::move(address));
}

// Takes the same arguments as supportAttachment but goes through a different client call, so the
// two are not interchangeable.
Task<std::optional<std::vector<std::uint8_t>>> ClientRoles::supportDocument(std::string ticketId,
                                                                            std::string attachmentId,
                                                                            std::string address) {
  co_return co_await api_.supportDocument(std::move(ticketId), std::move(attachmentId), std::move(address));
}

// Tells just whether tokens are held at the moment. It sends no request and does not look at
// whether they are still accepted.
bool ClientRoles::hasTokens() const { return api_.currentTokens().has_value(); }

Task<void> ClientRoles::warmConnection() { co_await api_.warmConnection(); }

// Goes through StreamTicketKeeper, which gets the client by reference, instead of calling a
// session method on the client directly.
Task<api::ApiStreamSession> ClientRoles::askStreamSession(std::string phoneId) {
  co_return co_await api::StreamTicketKeeper::ask(api_, std::move(phoneId));
}

// The answer is dropped, but the call is awaited, so the task ends after the client has finished
// and still passes on a failure.
Task<void> ClientRoles::closeStreamSession(std::string sessionId) {
  (void)co_await api_.closeStreamSession(std::move(sessionId));
}

Task<api::ApiBiometricState> ClientRoles::biometric(std::string phoneId) {
  co_return co_await api_.biometric(std::move(phoneId));
}

// The returned bool is the client's answer, not an echo of the requested value, so callers should
// show the former.
Task<bool> ClientRoles::setBiometric(std::string phoneId, bool enabled) {
  co_return co_await api_.setBiometric(std::move(phoneId), enabled);
}

Task<void> ClientRoles::enrollBiometric(std::string phoneId) {
  (void)co_await api_.enrollBiometric(std::move(phoneId));
}

// Without a bound in before, the empty optional is passed on and no starting point is made up
// here.
Task<api::ApiBiometricLog> ClientRoles::biometricLog(std::string phoneId, std::optional<std::string> before) {
  co_return co_await api_.biometricLog(std::move(phoneId), std::move(before));
}

Task<void> ClientRoles::biometricWake(std::string phoneId) { (void)co_await api_.biometricWake(std::move(phoneId)); }

// Asks by phone and prompt, while biometricTouch is called with a challenge's id, so the two ids
// must not be confused.
Task<api::ApiBiometricChallenge> ClientRoles::biometricChallenge(std::string phoneId, std::string promptId) {
  co_return co_await api_.biometricChallenge(std::move(phoneId), std::move(promptId));
}

// The credential is forwarded as raw JSON without a check here. The answer is dropped, so a
// refusal can show itself to the caller only as an exception.
Task<void> ClientRoles::biometricTouch(std::string phoneId, std::string challengeId, nlohmann::json credential) {
  (void)co_await api_.biometricTouch(std::move(phoneId), std::move(challengeId), std::move(credential));
}

}  // namespace zelvo
