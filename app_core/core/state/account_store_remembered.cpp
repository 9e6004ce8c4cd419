// Remembered accounts: parking the account in use and resuming another, making room to sign in one more, removing
// a parked account, and keeping parked accounts fresh, each through a service client of its own.
#include <algorithm>

#include "core/api/cloud_phone_api.h"
#include "core/api/token_store.h"
#include "core/state/account_store.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/trim.h"

namespace zelvo {

using api::ParkedAccount;

namespace {

// The client of a parked account tells the app state only that this version is too old; its session is its own.
// A request may still be out when the state goes: the relay then tells nobody.
class UpdateRequiredRelay final : public api::SessionCallbacks {
 public:
  UpdateRequiredRelay(AccountHost& host, AliveWatch alive) : host_(host), alive_(std::move(alive)) {}
  void onUpdateRequired(const api::ApiException& error) override {
    if (alive_) host_.onUpdateRequired(error);
  }

 private:
  AccountHost& host_;
  AliveWatch alive_;
};

std::optional<ParkedAccount> entryOf(const std::vector<ParkedAccount>& accounts, const std::string& id) {
  auto it =
      std::find_if(accounts.begin(), accounts.end(), [&id](const ParkedAccount& entry) { return entry.id == id; });
  if (it == accounts.end()) return std::nullopt;
  return *it;
}

}  // namespace

Task<bool> AccountStore::parkCurrent() {
  const std::optional<api::AuthTokens> tokens = api_->currentTokens();
  // A borrowed session (no refresh token) belongs to another window.
  if (!tokens || tokens->refreshToken.empty()) co_return false;
  const std::optional<std::string> id = accountId_ ? accountId_ : tokens->accountId;
  if (!id) co_return false;
  ParkedAccount entry{*id, accountEmail_, accountName_, tokens->withAccount(*id), std::nullopt};
  co_await vault_->park(std::move(entry));
  co_return true;
}

Task<bool> AccountStore::resume(ParkedAccount parked) {
  // Each step may end after the state went with its window.
  const AliveWatch alive = scope_.watch();
  co_await vault_->take(parked.id);
  if (!alive) co_return false;
  co_await api_->resumeSession(parked.tokens.withAccount(parked.id));
  if (!alive) co_return false;
  std::vector<ParkedAccount> listed = co_await vault_->list();
  if (!alive) co_return false;
  others_ = std::move(listed);
  accountId_ = parked.id;
  accountEmail_ = parked.email;
  accountName_ = parked.name;
  notify(AccountChanged::Topic::identity);
  notify(AccountChanged::Topic::others);
  co_await showCard(parked.id);
  if (!alive) co_return false;
  co_await host_.sessionResumed(parked.id);
  co_return static_cast<bool>(alive);
}

Task<void> AccountStore::switchAccount(std::string id) {
  if (accountId_ == id) co_return;
  const AliveWatch alive = scope_.watch();
  co_await tending_.idle();
  if (!alive) co_return;
  std::vector<ParkedAccount> listed = co_await vault_->list();
  if (!alive) co_return;
  others_ = std::move(listed);
  const std::optional<ParkedAccount> entry = entryOf(others_, id);
  if (!entry) co_return;
  const bool hadSession = api_->currentTokens().has_value();
  const bool parked = co_await parkCurrent();
  if (!alive) co_return;
  if (hadSession && !parked) {
    // Taking the other account's tokens now would lose this session's for good.
    debugLog("accounts", "not switched: the account in use could not be parked");
    co_return;
  }
  addingFrom_.reset();
  co_await host_.endSession(false);
  if (!alive) co_return;
  forgetIdentity();
  co_await resume(*entry);
  if (alive) host_.goHome("Switched to " + entry->label());
}

Task<void> AccountStore::beginAddAccount() {
  if (!canAddAccount()) co_return;
  const std::optional<std::string> from = accountId_ ? accountId_ : tokensAccount();
  const AliveWatch alive = scope_.watch();
  const bool parked = co_await parkCurrent();
  if (!parked || !alive) co_return;
  co_await host_.endSession(false);
  if (!alive) co_return;
  // The service is not told: the parked tokens stay valid.
  co_await api_->detachSession();
  if (!alive) co_return;
  forgetIdentity();
  std::vector<ParkedAccount> listed = co_await vault_->list();
  if (!alive) co_return;
  others_ = std::move(listed);
  addingFrom_ = from;
  notify(AccountChanged::Topic::others);
  host_.leaveSupportOnlyScreen();
}

Task<void> AccountStore::cancelAddAccount() {
  if (!addingFrom_) co_return;
  const std::string from = *std::exchange(addingFrom_, std::nullopt);
  const std::optional<ParkedAccount> entry = entryOf(others_, from);
  if (!entry) co_return;
  const AliveWatch alive = scope_.watch();
  co_await resume(*entry);
  if (alive) host_.goHome("Back to " + entry->label());
}

Task<void> AccountStore::removeOtherAccount(std::string id) {
  const AliveWatch alive = scope_.watch();
  co_await tending_.idle();
  if (!alive) co_return;
  std::optional<ParkedAccount> taken = co_await vault_->take(id);
  if (!alive) co_return;
  co_await reloadOthers();
  if (!alive) co_return;
  host_.forgetRemoved(id);
  host_.forgetKept(id);
  if (taken) co_await tellSignedOut(std::move(*taken));
}

Task<void> AccountStore::tellSignedOut(ParkedAccount entry) {
  const ParkedClient parked = clientFor();
  api::CloudPhoneApi* client = parked.client.get();
  const AliveWatch alive = scope_.watch();
  std::string failure;
  try {
    co_await client->resumeSession(entry.tokens.withAccount(entry.id));
    // Without the state no push token is known to drop.
    std::optional<std::string> pushToken = alive ? host_.heldPushToken() : std::nullopt;
    co_await withTimeout(kLogoutLimit, client->logout(std::move(pushToken)), scope_.clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
    failure = "no answer in time";
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Removed here all the same.
  if (!failure.empty()) debugLog("accounts", entry.label() + " not told of the sign-out (" + failure + ")");
}

Task<void> AccountStore::reloadOthers() {
  const AliveWatch alive = scope_.watch();
  std::vector<ParkedAccount> listed = co_await vault_->list();
  if (!alive) co_return;
  others_ = std::move(listed);
  notify(AccountChanged::Topic::others);
}

void AccountStore::forgetIdentity() {
  accountId_.reset();
  accountLoaded_ = false;
  dateOfBirthRequired_ = false;
  accountName_.clear();
  accountEmail_.clear();
  accountNumber_.reset();
  host_.identityForgotten();
  notify(AccountChanged::Topic::identity);
}

// ---- Tending parked accounts --------------------------------------------------------------------------------------

void AccountStore::tendOthersSoon() {
  if (others_.empty()) return;
  scope_.spawn("accounts", "tending", tendSoon());
}

Task<void> AccountStore::tendSoon() {
  co_await host_.pictureWait();
  try {
    co_await tendOthers();
  } catch (const std::exception&) {
    // each account's failure was logged by the run
  }
}

Task<void> AccountStore::registerPushForOthers(std::string platform, std::string token) {
  co_await tendOthers(true, PushRegistration{std::move(platform), std::move(token)});
}

Task<void> AccountStore::tendOthers(bool all, std::optional<PushRegistration> push) {
  Completer<void> done;
  Future<void> finished = done.future();
  auto step = [this, all, push, done] { return tendRun(all, push, done); };
  tending_.then("tending", std::move(step));
  co_await finished;
}

Task<void> AccountStore::tendRun(bool all, std::optional<PushRegistration> push, Completer<void> done) {
  const AliveWatch alive = scope_.watch();
  try {
    const std::vector<ParkedAccount> entries = co_await vault_->list();
    const Instant now = scope_.clock().now();
    for (const ParkedAccount& entry : entries) {
      if (!alive) break;
      const bool due = all || !entry.refreshedAt || now - *entry.refreshedAt > kTendEvery;
      if (due) co_await tendOne(entry, push);
    }
    if (alive) {
      std::vector<ParkedAccount> listed = co_await vault_->list();
      if (alive) {
        others_ = std::move(listed);
        notify(AccountChanged::Topic::others);
      }
    }
    done.complete();
  } catch (...) {
    done.fail(std::current_exception());
  }
}

Task<void> AccountStore::tendOne(ParkedAccount entry, std::optional<PushRegistration> push) {
  const ParkedClient parked = clientFor();
  api::CloudPhoneApi* client = parked.client.get();
  const AliveWatch alive = scope_.watch();
  std::string failure;
  try {
    co_await client->resumeSession(entry.tokens.withAccount(entry.id));
    // The client refreshes the tokens on the way when they need it.
    api::ApiAccount account = co_await client->account();
    if (push) {
      api::RequestOptions options;
      options.body = nlohmann::ordered_json{{"platform", push->first}, {"token", push->second}};
      co_await client->request("POST", "/v1/push-tokens", std::move(options));
    }
    const std::optional<api::AuthTokens>& held = client->currentTokens();
    const api::AuthTokens tokens = held && !held->refreshToken.empty() ? *held : entry.tokens;
    if (!alive) co_return;
    co_await vault_->update(entry.id, tokens.withAccount(entry.id), account.email(),
                            std::string(trimWhitespace(account.name())));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure.empty() || !alive) co_return;
  debugLog("accounts", entry.label() + " not reached (" + failure + ")");
  const std::optional<api::AuthTokens> held = client->currentTokens();
  if (held && !held->refreshToken.empty()) {
    // Keep a rotated refresh token: the old one no longer works.
    if (held->refreshToken != entry.tokens.refreshToken) co_await vault_->update(entry.id, held->withAccount(entry.id));
  } else {
    // The service refused the account: what is kept for it goes, the entry stays for the user to sign in again.
    host_.forgetKept(entry.id);
  }
}

AccountStore::ParkedClient AccountStore::clientFor() {
  ParkedClient parked;
  parked.relay = std::make_unique<UpdateRequiredRelay>(host_, scope_.watch());
  api::CloudPhoneApi::Options options;
  options.tokens = std::make_unique<api::InMemoryTokenStore>();
  options.baseUrl = api_->baseUrl();
  options.clock = &scope_.clock();
  parked.client = std::make_unique<api::CloudPhoneApi>(std::move(options));
  parked.client->setCallbacks(parked.relay.get());
  return parked;
}

}  // namespace zelvo
