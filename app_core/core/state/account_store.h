#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/account_vault.h"
#include "core/api/api_transport.h"
#include "core/api/dto/api_account.h"
#include "core/api/dto/device_login_views.h"
#include "core/api/dto/sign_in_views.h"
#include "core/api/passkey_authenticator.h"
#include "core/state/account_cards.h"
#include "core/util/async/completer.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"
#include "core/util/local_time.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
class ApiException;
class CloudPhoneApi;
class SessionCallbacks;
}  // namespace zelvo::api

namespace zelvo {

class SessionScope;

// What the account asks of the session around it: the session flows its operations end in, and the areas that
// follow the account's id or keep copies for an account.
class AccountHost {
 public:
  virtual ~AccountHost() = default;
  // The account reaches only support.
  virtual bool supportOnly() const = 0;
  // The service named the account: the areas that file things under it learn its id.
  virtual void accountKnown(const std::string& id) = 0;
  // The account's id was tagged on the client and its parked copy settled.
  virtual void accountTagged() = 0;
  // The account as read whole: its suspension enters support-only mode, none leaves it.
  virtual void accountRead(std::optional<api::ApiSuspension> suspension) = 0;
  // A parked account's tokens were resumed and its card shown: its session starts.
  [[nodiscard]] virtual Task<void> sessionResumed(std::string accountId) = 0;
  [[nodiscard]] virtual Task<void> endSession(bool forget) = 0;
  [[nodiscard]] virtual Task<void> enterSignedIn() = 0;
  [[nodiscard]] virtual Task<void> signOutApp(bool sessionEnded) = 0;
  [[nodiscard]] virtual Task<bool> signOutAndContinue() = 0;
  virtual void leaveSupportOnlyScreen() = 0;
  // Shows the home screen with `message` as a toast.
  virtual void goHome(std::string message) = 0;
  // What this computer keeps for `account` (answers, stored lists) goes.
  virtual Future<void> forgetKept(const std::string& account) = 0;
  // A remembered account was removed: its kept suspension and card press go too.
  virtual void forgetRemoved(const std::string& account) = 0;
  // The identity was cleared before another account takes over.
  virtual void identityForgotten() = 0;
  // The push token this computer was handed.
  virtual std::optional<std::string> heldPushToken() const = 0;
  // A parked account's client found this version too old.
  virtual void onUpdateRequired(const api::ApiException& error) = 0;
  // Ends when no viewer waits for its first picture.
  [[nodiscard]] virtual Task<void> pictureWait() = 0;
};

// Which part of the account changed.
struct AccountChanged {
  enum class Topic {
    identity,  // id, name, e-mail, number, password, date of birth, e-mail verified; the account read whole
    security,  // second factors, passkeys
    avatar,
    others,    // remembered accounts, an account being added
    sessions,  // the account's signed-in sessions were read or revoked
  };
  Topic topic;
};

// The signed-in account: its fields, its profile and security operations, and the accounts remembered on this
// computer (parked with their tokens in the vault, each shown by its card). Answers that arrive after the session
// they belong to ended are dropped; the session's end drops what was read in it.
class AccountStore {
 public:
  static constexpr std::size_t kMaxAccounts = 5;
  static constexpr std::chrono::hours kTendEvery{72};

  AccountStore(SessionScope& scope, api::CloudPhoneApi& api, AccountHost& host);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  EventStream<AccountChanged>& changes() { return changes_; }

  // ---- The account's fields ------------------------------------------------------------------------------------
  const std::optional<std::string>& accountId() const { return accountId_; }
  const std::string& accountName() const { return accountName_; }
  const std::string& accountEmail() const { return accountEmail_; }
  std::optional<std::int64_t> accountNumber() const { return accountNumber_; }
  bool hasPassword() const { return hasPassword_; }
  bool twoFactorEnabled() const { return twoFactorEnabled_; }
  bool emailTwoFactorEnabled() const { return emailTwoFactorEnabled_; }
  bool emailVerified() const { return emailVerified_; }
  bool dateOfBirthRequired() const { return dateOfBirthRequired_; }
  std::int64_t passkeyCount() const { return passkeyCount_; }
  // The passkey list last read in this session, or none; a screen may put its own copy back (no notice).
  const std::optional<std::vector<api::ApiPasskey>>& passkeys() const { return passkeyList_; }
  void keepPasskeys(std::optional<std::vector<api::ApiPasskey>> list) { passkeyList_ = std::move(list); }
  bool accountLoaded() const { return accountLoaded_; }
  bool identityLoading() const;
  bool accountLoading() const;
  // The trimmed name, else the e-mail address.
  std::string displayName() const;
  // Up to two upper-cased first letters of the display name's words; "?" when there are none.
  std::string initials() const;

  // GET /v1/account, taken into the fields; failures reach the caller.
  [[nodiscard]] Task<void> loadAccount();
  [[nodiscard]] Task<void> takeAccount(api::ApiAccount account);
  // The session runs under `account` before the service named it (a viewer window's borrowed session).
  void setAccountId(std::optional<std::string> account) { accountId_ = std::move(account); }
  // The service said the address is not confirmed yet.
  void markEmailNotVerified();

  // ---- Profile (account_store_profile.cpp) ---------------------------------------------------------------------
  // Each is one service call, then a small change of the account fields and one notice; a failure reaches the
  // caller and changes nothing, except where said.
  [[nodiscard]] Task<void> setDateOfBirth(CivilTime date);
  // True when the service took the trimmed name; false when it has no name route and the name is kept here only.
  [[nodiscard]] Task<bool> updateProfileName(std::string name);
  // Bytes of no known image type fail with "unsupported_image" before anything is sent.
  [[nodiscard]] Task<void> uploadAvatar(api::Bytes bytes, std::string fileName);
  [[nodiscard]] Task<void> removeAvatar();
  [[nodiscard]] Task<void> beginEmailChange(std::string newEmail, std::string password, std::optional<std::string> code,
                                            std::optional<std::string> currentEmailCode);
  [[nodiscard]] Task<void> confirmEmailChange(std::string code);
  // Confirms the account's address with an e-mailed code ("already_verified" counts as done) and marks it verified.
  [[nodiscard]] Task<void> verifyEmail(std::string code);
  // Asks for a new confirmation code; "already_verified" marks the address verified instead of failing.
  [[nodiscard]] Task<void> resendEmailVerification();
  // Signs out here only once the service accepted the deletion; a refusal leaves the session as it was.
  [[nodiscard]] Task<api::ApiAccountDeletion> deleteAccount(std::optional<std::string> code,
                                                            std::optional<std::string> password);
  // "deletion_not_scheduled" reads the account again instead of failing; home once the account is usable.
  [[nodiscard]] Task<void> cancelAccountDeletion(std::optional<std::string> code, std::optional<std::string> password);

  // ---- Security (account_store_security.cpp) -------------------------------------------------------------------
  // None when the service has no passkey route.
  [[nodiscard]] Task<std::optional<std::vector<api::ApiPasskey>>> loadPasskeys();
  [[nodiscard]] Task<void> removePasskey(std::string id);
  [[nodiscard]] Task<api::TwoFactorSetup> beginTwoFactorSetup();
  [[nodiscard]] Task<void> enableTwoFactor(std::string code);
  [[nodiscard]] Task<void> disableTwoFactor(std::string code);
  [[nodiscard]] Task<void> sendEmailTwoFactorCode();
  [[nodiscard]] Task<void> enableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<void> disableEmailTwoFactor(std::string code);
  [[nodiscard]] Task<void> changePassword(std::string current, std::string next);
  [[nodiscard]] Task<std::vector<api::ApiAccountSession>> loadSessions();
  [[nodiscard]] Task<void> revokeSession(std::string id);
  // How many other sessions ended.
  [[nodiscard]] Task<std::int64_t> revokeOtherSessions();
  // Ends every other session, then signs this computer out; true when another remembered account took over.
  [[nodiscard]] Task<bool> signOutEverywhere();
  // This computer asks to be signed in by approval from the phone app.
  [[nodiscard]] Task<api::ApiDeviceLoginStart> startDeviceLogin();
  // Enters the session once the request was approved.
  [[nodiscard]] Task<api::DeviceLoginStatus> pollDeviceLogin(api::ApiDeviceLoginStart start);
  // Another computer's request, seen from this signed-in one.
  [[nodiscard]] Task<api::ApiDeviceLoginRequest> deviceLoginRequest(std::string id);
  [[nodiscard]] Task<void> approveDeviceLogin(std::string id, std::string userCode);
  [[nodiscard]] Task<void> denyDeviceLogin(std::string id);
  // The name this computer gives itself when it asks to be signed in.
  static std::string deviceLoginName(std::string_view hostName);
  // Under the exact test-mode value a development authenticator for `email`; else the one that always refuses.
  static std::shared_ptr<const api::PasskeyAuthenticator> defaultPasskeyAuthenticator(std::string email);

  // ---- Remembered accounts (account_store_remembered.cpp, account_store_card.cpp) ------------------------------
  const std::vector<api::ParkedAccount>& others() const { return others_; }
  const std::optional<std::string>& addingFrom() const { return addingFrom_; }
  const std::optional<api::Bytes>& avatar() const { return avatar_; }
  const std::optional<std::string>& avatarEtag() const { return avatarEtag_; }
  // The vault of parked accounts: the main window hands in the one start-up made over the host's store; an
  // in-memory one of its own until then. Not owned.
  void setVault(api::AccountVault& vault) { vault_ = &vault; }
  api::AccountVault& vault() { return *vault_; }
  bool canAddAccount() const;
  [[nodiscard]] Task<void> switchAccount(std::string id);
  [[nodiscard]] Task<void> beginAddAccount();
  [[nodiscard]] Task<void> cancelAddAccount();
  [[nodiscard]] Task<void> removeOtherAccount(std::string id);
  [[nodiscard]] Task<void> reloadOthers();
  // Refreshes the parked accounts that are due (all of them with `all`), each through a client of its own, and
  // registers `push` (platform, token) for them when given. Runs one at a time.
  using PushRegistration = std::pair<std::string, std::string>;
  [[nodiscard]] Task<void> tendOthers(bool all = false, std::optional<PushRegistration> push = std::nullopt);
  [[nodiscard]] Task<void> registerPushForOthers(std::string platform, std::string token);
  // Ends when the tending run under way (if any) has ended.
  Future<void> tendingIdle() const { return tending_.idle(); }
  // Tends the parked accounts once the first picture no longer waits.
  void tendOthersSoon();
  // Keeps the signed-in account's card; the profile actions call it after changing the avatar.
  void saveCard();
  [[nodiscard]] Task<void> fetchAvatar();
  AccountCards& cards() { return cards_; }

  // ---- The session's side ------------------------------------------------------------------------------------
  // Takes a parked account's tokens and shows its card, then starts its session; false when the state went.
  [[nodiscard]] Task<bool> resume(api::ParkedAccount parked);
  // Clears who is signed in before another account takes over.
  void forgetIdentity();
  // Shows the kept card of `account` (else of the current one) in place of the name and address.
  [[nodiscard]] Task<void> restoreCard(std::optional<std::string> account);
  [[nodiscard]] Task<void> dropCard(std::string account);

 private:
  void notify(AccountChanged::Topic topic);
  [[nodiscard]] Task<void> applyAccount(api::ApiAccount account);
  std::optional<std::string> tokensAccount() const;

  [[nodiscard]] Task<bool> parkCurrent();
  [[nodiscard]] Task<void> tendSoon();
  [[nodiscard]] Task<void> tendRun(bool all, std::optional<PushRegistration> push, Completer<void> done);
  [[nodiscard]] Task<void> tendOne(api::ParkedAccount entry, std::optional<PushRegistration> push);
  // A client of its own for a parked account, over an in-memory token store, with the relay it reports through;
  // the relay goes after the client, so a request still out never reaches a freed one.
  struct ParkedClient {
    std::unique_ptr<api::SessionCallbacks> relay;
    std::unique_ptr<api::CloudPhoneApi> client;
  };
  ParkedClient clientFor();
  [[nodiscard]] Task<void> tellSignedOut(api::ParkedAccount entry);
  [[nodiscard]] Task<void> writeCard(std::string account);
  [[nodiscard]] Task<bool> showCard(std::optional<std::string> account);

  SessionScope& scope_;
  api::CloudPhoneApi* api_;
  AccountHost& host_;
  EventStream<AccountChanged> changes_;
  ScopedConnection sessionStart_;
  ScopedConnection sessionEnd_;

  std::string accountName_;
  std::string accountEmail_;
  std::optional<std::int64_t> accountNumber_;
  bool hasPassword_ = true;
  bool twoFactorEnabled_ = false;
  bool emailTwoFactorEnabled_ = false;
  bool emailVerified_ = true;
  bool dateOfBirthRequired_ = false;
  std::int64_t passkeyCount_ = 0;
  std::optional<std::vector<api::ApiPasskey>> passkeyList_;
  bool accountLoaded_ = false;
  std::optional<std::string> accountId_;

  SerialChain tending_;  // counted with the scope's work
  api::AccountVault ownVault_;
  api::AccountVault* vault_ = &ownVault_;
  std::vector<api::ParkedAccount> others_;
  std::optional<std::string> addingFrom_;
  std::optional<api::Bytes> avatar_;
  std::optional<std::string> avatarEtag_;
  bool avatarFetching_ = false;
  std::optional<std::string> avatarShownEtag_;
  AccountCards cards_;
};

}  // namespace zelvo
