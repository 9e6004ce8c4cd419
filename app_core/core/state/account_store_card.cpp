// The account card: the name, e-mail and avatar of each remembered account, kept on this computer so that the
// start of a session shows who is signed in before the service answers.
#include "core/state/account_store.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

// Starts writeCard through the scope and returns without waiting for it. A card is filed under its
// account's id, so nothing is written when no one is signed in or the id is not known yet.
void AccountStore::saveCard() {
  if (!scope_.signedIn() || !accountId_) return;
  scope_.spawn("account card", "keep", writeCard(*accountId_));
}

Task<void> AccountStore::writeCard(std::string account) {
  std::string failure;
  // The store may go while the cards are read or written, so its members are touched only after
  // this watch is asked.
  const AliveWatch alive = scope_.watch();
  try {
    co_await cards_.read();
    if (!alive) co_return;
    std::vector<std::string> keep;
    for (const api::ParkedAccount& other : others_) keep.push_back(other.id);
    AccountCard card{accountName_, accountEmail_, avatarShownEtag_, avatar_};
    co_await cards_.write(std::move(account), std::move(card), std::move(keep));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("account card", "not kept (" + failure + ")");
}

// Puts the kept card of the given account, or of the current one when none is given, into the
// store's members. It returns false without changing them when there is no account or no card.
Task<bool> AccountStore::showCard(std::optional<std::string> account) {
  const AliveWatch alive = scope_.watch();
  co_await cards_.read();
  if (!alive) co_return false;
  if (!account) account = cards_.current();
  if (!account) co_return false;
  std::optional<AccountCard> card = cards_.card(*account);
  if (!card) co_return false;
  accountName_ = card->name;
  accountEmail_ = card->email;
  // One tag fills both members: the first belongs to the picture in avatar_, the second is what
  // fetchAvatar records for the next picture it gets.
  avatarShownEtag_ = card->etag;
  avatarEtag_ = card->etag;
  avatar_ = std::move(card->avatar);
  notify(AccountChanged::Topic::identity);
  notify(AccountChanged::Topic::avatar);
  co_return true;
}

Task<void> AccountStore::dropCard(std::string account) {
  std::string failure;
  try {
    co_await cards_.drop(std::move(account));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("account card", "not dropped (" + failure + ")");
}

Task<void> AccountStore::fetchAvatar() {
  if (avatarFetching_) co_return;
  avatarFetching_ = true;
  const AliveWatch alive = scope_.watch();
  // Clears the flag on each way out, failures included; left set, it would turn away later
  // fetches.
  const ResetWhileAlive clear(avatarFetching_, false, alive);
  // Copied before the request: if avatarEtag_ goes from "a" to "b" meanwhile, the picture is still
  // recorded as "a".
  const std::optional<std::string> etag = avatarEtag_;
  // An avatar that arrives after the session changed belongs to another account.
  const std::uint64_t generation = scope_.generation();
  std::optional<api::Bytes> bytes;
  try {
    bytes = co_await api_->avatar();
  } catch (const api::ApiException&) {
    co_return;
  }
  if (!alive || scope_.disposed() || !bytes || generation != scope_.generation()) co_return;
  avatar_ = std::move(bytes);
  avatarShownEtag_ = etag;
  saveCard();
  notify(AccountChanged::Topic::avatar);
}

// Name and address are emptied first, so an account without a card does not show those of the
// account before it.
Task<void> AccountStore::restoreCard(std::optional<std::string> account) {
  accountName_.clear();
  accountEmail_.clear();
  co_await showCard(std::move(account));
}

}  // namespace zelvo
