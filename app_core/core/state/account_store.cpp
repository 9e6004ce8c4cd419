// The account itself: its fields, reading it from the service, and what the end of a session drops of it.
#include "core/state/account_store.h"

#include <algorithm>

#include "core/api/cloud_phone_api.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/initials.h"
#include "core/util/trim.h"

namespace zelvo {

AccountStore::AccountStore(SessionScope& scope, api::CloudPhoneApi& api, AccountHost& host)
    : scope_(scope), api_(&api), host_(host), tending_("accounts", &scope.work()), cards_(api.localStore()) {
  // Whether the account is loading, and whether one more may be added, follow the session.
  sessionStart_ = scope_.started().listen([this](const SessionStarted&) { notify(AccountChanged::Topic::identity); });
  // Who is signed in stays shown until another account takes over; what was read in the session goes.
  sessionEnd_ = scope_.ended().listen([this](const SessionEnded&) {
    accountLoaded_ = false;
    passkeyList_.reset();
    // Noted before the resets below, so the avatar notice goes out only when there was a picture
    // or etag to lose. Clearing the etag also lets the next account read see a change and fetch
    // the picture again.
    const bool hadAvatar = avatar_ || avatarEtag_;
    avatar_.reset();
    avatarShownEtag_.reset();
    avatarEtag_.reset();
    notify(AccountChanged::Topic::identity);
    if (hadAvatar) notify(AccountChanged::Topic::avatar);
  });
}

AccountStore::~AccountStore() = default;

void AccountStore::notify(AccountChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(AccountChanged{topic});
}

bool AccountStore::identityLoading() const { return scope_.signedIn() && trimWhitespace(accountEmail_).empty(); }

bool AccountStore::accountLoading() const { return scope_.signedIn() && !accountLoaded_; }

std::string AccountStore::displayName() const {
  return trimWhitespace(accountName_).empty() ? accountEmail_ : accountName_;
}

std::string AccountStore::initials() const { return initialsOf(displayName()); }

// The signed-in account counts too: with kMaxAccounts at 5, three parked accounts leave room for
// one more and four do not.
bool AccountStore::canAddAccount() const { return scope_.signedIn() && others_.size() + 1 < kMaxAccounts; }

std::optional<std::string> AccountStore::tokensAccount() const {
  const std::optional<api::AuthTokens>& tokens = api_->currentTokens();
  return tokens ? tokens->accountId : std::nullopt;
}

void AccountStore::markEmailNotVerified() {
  if (!emailVerified_) return;
  emailVerified_ = false;
  notify(AccountChanged::Topic::identity);
}

Task<void> AccountStore::loadAccount() {
  // Taken before the request, so that an answer arriving in a later session is dropped. After the
  // wait, alive is tested first because the scope may be gone by then.
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  api::ApiAccount account = co_await api_->account();
  if (!alive || !scope_.stillCurrent(generation)) co_return;
  co_await takeAccount(std::move(account));
}

Task<void> AccountStore::takeAccount(api::ApiAccount account) {
  const AliveWatch alive = scope_.watch();
  // The copy passed on leaves account whole for the fields below. The state can go during the
  // wait, so alive is checked before a member is touched.
  co_await applyAccount(account);
  if (!alive) co_return;
  twoFactorEnabled_ = account.twofactorEnabled();
  emailTwoFactorEnabled_ = account.twofactorEmailEnabled();
  emailVerified_ = account.emailVerified();
  passkeyCount_ = account.passkeyCount();
  // Set before the notice so that listeners already see accountLoading() as false; the host hears
  // last, with the fields complete.
  accountLoaded_ = true;
  notify(AccountChanged::Topic::identity);
  host_.accountRead(account.suspension());
}

Task<void> AccountStore::applyAccount(api::ApiAccount account) {
  const api::Json& object = account.json();
  auto idAt = object.find("id");
  const std::string id = idAt != object.end() && idAt->is_string() ? idAt->get<std::string>() : std::string();
  const AliveWatch alive = scope_.watch();
  // An answer without a text id skips the tagging and parking steps, but its other fields are
  // still taken.
  if (!id.empty()) {
    accountId_ = id;
    host_.accountKnown(id);
    co_await api_->tagAccount(id);
    if (!alive) co_return;
    const bool parked =
        std::any_of(others_.begin(), others_.end(), [&id](const api::ParkedAccount& other) { return other.id == id; });
    if (parked) {
      // Signed in again directly: the account is no longer parked.
      co_await vault_->take(id);
      if (!alive) co_return;
      co_await reloadOthers();
      if (!alive) co_return;
    }
    host_.accountTagged();
  }
  // A field absent from the answer keeps its earlier value instead of falling back to a default. A
  // blank name is stored empty, and displayName() then shows the address.
  if (object.contains("email")) accountEmail_ = account.email();
  if (object.contains("number")) accountNumber_ = account.number();
  if (object.contains("has_password")) hasPassword_ = account.hasPassword();
  if (object.contains("date_of_birth_required")) dateOfBirthRequired_ = account.dateOfBirthRequired();
  if (object.contains("name")) accountName_ = std::string(trimWhitespace(account.name()));
  const std::optional<std::string> etag = account.avatarEtag();
  // While the account is support-only or suspended the old etag stays, so a later read still sees
  // the difference and fetches the picture then.
  if (etag != avatarEtag_ && !host_.supportOnly() && !account.suspension()) {
    // Stored before the fetch starts, so another read with the same etag does not start a second
    // one.
    avatarEtag_ = etag;
    if (!etag) {
      avatar_.reset();
      notify(AccountChanged::Topic::avatar);
    } else {
      scope_.spawn("account card", "avatar", fetchAvatar());
    }
  }
  saveCard();
}

}  // namespace zelvo
