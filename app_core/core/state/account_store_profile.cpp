// The account's profile: date of birth, name, avatar, e-mail address and its confirmation, and deleting the account
// or keeping it.
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/models/date_of_birth.h"
#include "core/platform/host.h"
#include "core/state/account_store.h"
#include "core/state/reported_upload.h"
#include "core/state/session_scope.h"
#include "core/util/trim.h"

namespace zelvo {

// Sends the date in wire form and takes over the account that comes back. A failed request leaves
// by exception, so dateOfBirthRequired_ stays as it was.
Task<void> AccountStore::setDateOfBirth(CivilTime date) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // Arguments are named, never temporaries of the co_await expression: GCC 12 destroys those twice (GCC bug 99576).
  std::string wire = DateOfBirth::wire(date);
  api::ApiAccount account = co_await api_->setDateOfBirth(std::move(wire));
  // The answer belongs to the session that asked. If another began meanwhile, or the store is
  // gone, it is dropped.
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  co_await applyAccount(std::move(account));
  // Asked again because applyAccount also suspends, and the store can go during that wait too.
  if (!alive) co_return;
  dateOfBirthRequired_ = false;
  notify(AccountChanged::Topic::identity);
}

// Returns whether the service took the name. False means that it has no route for names and the
// new one is kept only here; other failures are thrown. The name is trimmed first, so " Ann " is
// sent and kept as "Ann".
Task<bool> AccountStore::updateProfileName(std::string name) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::string trimmed(trimWhitespace(name));
  bool taken = true;
  std::optional<api::ApiAccount> account;
  try {
    account = co_await api_->updateAccount(trimmed);
  } catch (const api::ApiException& error) {
    if (!error.isRouteMissing()) throw;
    taken = false;
  }
  // The result still tells the caller what the service did, even when the store must no longer be
  // changed.
  if (!alive || !scope_.stillCurrent(generation)) co_return taken;
  if (account) {
    co_await applyAccount(std::move(*account));
    if (!alive) co_return taken;
  } else {
    // This service keeps no names: the name lives on this computer, on the account card.
    accountName_ = std::move(trimmed);
    saveCard();
  }
  notify(AccountChanged::Topic::identity);
  co_return taken;
}

// Uploads the picture and shows the local bytes at once, without downloading them again. The image
// type is found from the bytes, not from the file name, and an unknown type is refused before a
// request is made.
Task<void> AccountStore::uploadAvatar(api::Bytes bytes, std::string fileName) {
  const std::optional<std::string> type = api::CloudPhoneApi::imageTypeOf(bytes);
  if (!type) throw api::ApiException("unsupported_image", "Choose a PNG or JPEG photo.", false, 400);
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // Taken as a named value before the bytes move on, for the upload's report.
  const auto size = static_cast<std::int64_t>(bytes.size());
  // The bytes are passed without std::move because avatar_ takes them once the upload has
  // succeeded.
  api::UploadSource source = api::UploadSource::bytes(std::move(fileName), bytes);
  Task<api::ApiAccount> sending = api_->uploadAvatar(std::move(source), *type);
  std::string label = "avatar";
  api::ApiAccount account = co_await reportedUpload(std::move(label), size, std::move(sending));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  avatar_ = std::move(bytes);
  // Both tags described the former picture. They are cleared before applyAccount runs, so it does
  // not meet the old tags beside the new bytes.
  avatarShownEtag_.reset();
  avatarEtag_.reset();
  co_await applyAccount(std::move(account));
  if (alive) notify(AccountChanged::Topic::avatar);
}

// The local picture goes only after the service has deleted its own. The card is then saved
// without picture or tag, so the next start does not bring the old one back.
Task<void> AccountStore::removeAvatar() {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  co_await api_->deleteAvatar();
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  avatar_.reset();
  avatarShownEtag_.reset();
  avatarEtag_.reset();
  saveCard();
  notify(AccountChanged::Topic::avatar);
}

// Only asks for the change: the store's address stays the same until confirmEmailChange gets the
// updated account.
Task<void> AccountStore::beginEmailChange(std::string newEmail, std::string password, std::optional<std::string> code,
                                          std::optional<std::string> currentEmailCode) {
  std::string address(trimWhitespace(newEmail));
  // An account without a password sends none, not an empty one.
  std::optional<std::string> given;
  if (!password.empty()) given = std::move(password);
  api::IdentityProof proof{std::move(given), std::move(code)};
  co_await api_->requestEmailChange(std::move(address), std::move(proof), std::move(currentEmailCode));
}

// The code was sent to the new address, so a successful answer also proves that address.
Task<void> AccountStore::confirmEmailChange(std::string code) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::ApiAccount account = co_await api_->confirmEmailChange(std::move(code));
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  co_await applyAccount(std::move(account));
  if (!alive) co_return;
  emailVerified_ = true;
  notify(AccountChanged::Topic::identity);
}

// Returns the service's answer even when the session changed during the request; only the sign-out
// of the app is skipped then.
Task<api::ApiAccountDeletion> AccountStore::deleteAccount(std::optional<std::string> code,
                                                          std::optional<std::string> password) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::IdentityProof proof{std::move(password), std::move(code)};
  api::ApiAccountDeletion deletion = co_await api_->deleteAccount(std::move(proof));
  // The service ended the session with the account; nothing is logged out.
  if (alive && scope_.stillCurrent(generation)) co_await host_.signOutApp(true);
  co_return deletion;
}

// Keeps an account that was due for deletion. An answer that no deletion is scheduled counts as
// success, since the account is kept either way.
Task<void> AccountStore::cancelAccountDeletion(std::optional<std::string> code, std::optional<std::string> password) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  // Stays empty when no deletion was scheduled; the account is then loaded separately below.
  std::optional<api::ApiAccount> account;
  try {
    api::IdentityProof proof{std::move(password), std::move(code)};
    account = co_await api_->cancelAccountDeletion(std::move(proof));
  } catch (const api::ApiException& error) {
    if (!error.isDeletionNotScheduled()) throw;
  }
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  if (account) {
    co_await takeAccount(std::move(*account));
  } else {
    co_await loadAccount();
  }
  // Asked again after the account was taken or loaded. The message is also left out while the host
  // is in support-only mode.
  if (!alive || !scope_.stillCurrent(generation) || host_.supportOnly()) co_return;
  host_.goHome("Deletion cancelled. Your account is kept");
}

// ---- Confirming the address ---------------------------------------------------------------------------------------

Task<void> AccountStore::verifyEmail(std::string code) {
  // An address confirmed earlier is treated like one confirmed now, so entering a code twice does
  // not show an error.
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  try {
    co_await api_->verifyEmail(accountEmail_, std::move(code));
  } catch (const api::ApiException& error) {
    if (!error.isAlreadyVerified()) throw;
  }
  // With the flag already set there is nothing new to tell, so no notice goes out.
  if (!alive || scope_.generation() != generation || emailVerified_) co_return;
  emailVerified_ = true;
  notify(AccountChanged::Topic::identity);
}

// Asks for another message. If the service answers that the address is already confirmed, the
// store catches up with it instead of failing.
Task<void> AccountStore::resendEmailVerification() {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  try {
    co_await api_->resendEmailVerification();
    // A message that was sent confirms nothing yet, so the lines after the try block run only for
    // the already confirmed answer.
    co_return;
  } catch (const api::ApiException& error) {
    if (!error.isAlreadyVerified()) throw;
  }
  if (!alive || scope_.generation() != generation || emailVerified_) co_return;
  emailVerified_ = true;
  notify(AccountChanged::Topic::identity);
}

// ---- Signing this computer in from the phone app ------------------------------------------------------------------

std::string AccountStore::deviceLoginName(std::string_view hostName) {
  // The trimmed name decides: "  desk " gives "Zelvo Cloud on desk", while a name of spaces alone
  // gives "Zelvo Cloud".
  const std::string_view host = trimWhitespace(hostName);
  return host.empty() ? std::string("Zelvo Cloud") : "Zelvo Cloud on " + std::string(host);
}

// The returned start holds the request id and the secret, which the caller hands to
// pollDeviceLogin.
Task<api::ApiDeviceLoginStart> AccountStore::startDeviceLogin() {
  std::string name = deviceLoginName(api_->identity().hostName());
  co_return co_await api_->startDeviceLogin(std::move(name));
}

// Asks once and returns the status; repeating the question is up to the caller.
Task<api::DeviceLoginStatus> AccountStore::pollDeviceLogin(api::ApiDeviceLoginStart start) {
  // An approved answer carries the session, which the client has taken by now.
  const AliveWatch alive = scope_.watch();
  std::string requestId = start.requestId();
  std::string secret = start.deviceSecret();
  const api::ApiDeviceLoginPoll poll = co_await api_->pollDeviceLogin(std::move(requestId), std::move(secret));
  const api::DeviceLoginStatus status = poll.status();
  // Entering the signed-in state is awaited before the status is returned, so a caller that sees
  // approved finds that step done.
  if (alive && status == api::DeviceLoginStatus::approved) co_await host_.enterSignedIn();
  co_return status;
}

std::shared_ptr<const api::PasskeyAuthenticator> AccountStore::defaultPasskeyAuthenticator(std::string email) {
  // Tests get an authenticator made for the given address; otherwise the shared unavailable one is
  // returned and the address is not used.
  if (Host::underTest()) return std::make_shared<api::DevPasskeyAuthenticator>(std::move(email));
  // This pointer owns nothing: it is built from an empty owner and the address of the shared
  // instance, so dropping the last copy does not delete that instance.
  return std::shared_ptr<const api::PasskeyAuthenticator>(std::shared_ptr<void>(),
                                                          &api::UnavailablePasskeyAuthenticator::instance());
}

}  // namespace zelvo
