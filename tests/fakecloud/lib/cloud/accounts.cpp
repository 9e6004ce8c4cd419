/*
 * Keeps accounts, token sessions and listed sign-ins in three in-memory vectors. signIn() adds a
 * listed record and has issue() make a token pair that carries the record's id; refresh() issues a
 * further pair under the same id, so one sign-in may own several sessions. That shared id lets
 * ending a listed session refuse the tokens of all its refreshes. Token sessions are flagged as
 * ended or used rather than erased, and access-token lookups go through sessionByAccess().
 */
#include "cloud/accounts.h"

#include "cloud/seed.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace zelvo::fakecloud {
namespace {

// Encodes with GLib, then swaps in the URL-safe alphabet and drops the padding, as JWT parts
// require: the single byte "a" goes from "YQ==" to "YQ". GLib allocates the buffer, so it is
// copied and then freed with g_free().
std::string base64Url(std::string_view data) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string out(encoded);
  g_free(encoded);
  std::ranges::replace(out, '+', '-');
  std::ranges::replace(out, '/', '_');
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

// Each word adds eight zero-padded digits, so randomHex(2) is 16 characters long; the buffer's
// ninth byte holds the terminator.
std::string randomHex(int words) {
  std::string out;
  char buffer[9];
  for (int i = 0; i < words; ++i) {
    g_snprintf(buffer, sizeof buffer, "%08x", g_random_int());
    out += buffer;
  }
  return out;
}

}  // namespace

nlohmann::json Account::toJson() const {
  nlohmann::json json = {{"id", id},
                         {"email", email},
                         {"name", name},
                         {"number", number},
                         {"email_verified", true},
                         {"twofactor_enabled", false},
                         {"has_password", !password.empty()}};
  // Copied last, so a key in extra replaces the built-in one of the same name, for example to show
  // "twofactor_enabled" as true.
  for (const auto& [key, value] : extra.items()) json[key] = value;
  return json;
}

void AccountStore::add(Account account) { accounts_.push_back(std::move(account)); }

// Answers the first account with this id, or null. The pointer leads into accounts_, so it must
// not be kept across add(), which may move the elements.
const Account* AccountStore::find(std::string_view id) const {
  const auto it = std::ranges::find(accounts_, id, &Account::id);
  return it == accounts_.end() ? nullptr : &*it;
}

Account* AccountStore::find(std::string_view id) {
  // as_const picks the const overload; without it this function would call itself forever.
  return const_cast<Account*>(std::as_const(*this).find(id));
}

// Folds ASCII letters only. The view is copied into a string because g_ascii_strcasecmp() needs a
// terminated one.
const Account* AccountStore::findByEmail(std::string_view email) const {
  for (const Account& account : accounts_)
    if (g_ascii_strcasecmp(account.email.c_str(), std::string(email).c_str()) == 0) return &account;
  return nullptr;
}

IssuedTokens AccountStore::issue(const std::string& accountId, const std::string& listedId) {
  const int64_t now = g_get_real_time();
  // The claims count whole seconds while the stored expiry keeps microseconds. With now at
  // 5,700,000 and a lifetime of 3600 s, "iat" is 5 and "exp" 3605, but the session expires at
  // 3,605,700,000 us, a little after "exp".
  const int64_t issuedAt = now / G_USEC_PER_SEC;
  const nlohmann::json claims = {{"sub", accountId},
                                 {"iat", issuedAt},
                                 {"exp", issuedAt + accessLifetime_.count()},
                                 {"jti", std::to_string(++issued_) + randomHex(2)}};
  IssuedTokens tokens;
  // The third part is random text, not a computed signature: a token is recognised by comparing
  // the whole string with those in sessions_.
  tokens.accessToken = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + "." +
                       base64Url(randomHex(8));
  tokens.refreshToken = "rt_" + randomHex(6);
  tokens.accountId = accountId;
  sessions_.push_back(
      {tokens, now + static_cast<int64_t>(accessLifetime_.count()) * G_USEC_PER_SEC, false, false, listedId});
  return tokens;
}

IssuedTokens AccountStore::signIn(const std::string& accountId) {
  std::string id = "sess_" + std::to_string(++signIns_);
  listed_.push_back({accountId,
                     {{"id", id},
                      {"created_at", isoFromNow(0)},
                      {"last_seen_at", isoFromNow(0)},
                      {"ip", "127.0.0.1"},
                      {"sign_ins", 1}}});
  return issue(accountId, id);
}

void AccountStore::addListedSession(const std::string& accountId, nlohmann::json record) {
  listed_.push_back({accountId, std::move(record)});
}

// Expiry is not looked at, so an expired token still leads to its sign-in; an unknown or ended one
// gives an empty id.
std::string AccountStore::listedIdOf(std::string_view accessToken) const {
  const Session* session = sessionByAccess(accessToken);
  return session && !session->ended ? session->listedId : std::string();
}

std::vector<nlohmann::json> AccountStore::listedSessions(const std::string& accountId,
                                                         std::string_view accessToken) const {
  const std::string current = listedIdOf(accessToken);
  std::vector<nlohmann::json> shown;
  for (const Listed& listed : listed_) {
    if (listed.accountId != accountId) continue;
    nlohmann::json record = listed.record;
    // An empty current means the token has no live sign-in, so no record may be marked.
    const bool isCurrent = !current.empty() && record.value("id", "") == current;
    record["current"] = isCurrent;
    // This computer's sign-in leads the list.
    shown.insert(isCurrent ? shown.begin() : shown.end(), std::move(record));
  }
  return shown;
}

// An empty user agent leaves the earlier device label in place.
void AccountStore::touch(std::string_view accessToken, std::string_view userAgent) {
  const std::string id = listedIdOf(accessToken);
  if (id.empty()) return;
  for (Listed& listed : listed_) {
    if (listed.record.value("id", "") != id) continue;
    listed.record["last_seen_at"] = isoFromNow(0);
    if (!userAgent.empty()) listed.record["device_label"] = std::string(userAgent);
  }
}

bool AccountStore::endListedSession(const std::string& accountId, std::string_view id) {
  const auto erased = std::erase_if(listed_, [&](const Listed& listed) {
    return listed.accountId == accountId && listed.record.value("id", "") == id;
  });
  for (Session& session : sessions_)
    if (session.listedId == id) session.ended = true;
  return erased > 0;
}

int AccountStore::endOtherSessions(const std::string& accountId, std::string_view accessToken) {
  const std::string current = listedIdOf(accessToken);
  // The ids are gathered first because endListedSession() erases from listed_, which would upset a
  // loop running over it.
  std::vector<std::string> others;
  for (const Listed& listed : listed_) {
    const std::string id = listed.record.value("id", "");
    if (listed.accountId == accountId && id != current) others.push_back(id);
  }
  for (const std::string& id : others) endListedSession(accountId, id);
  return static_cast<int>(others.size());
}

// The access token's expiry plays no part, so a pair can be renewed after its access token has run
// out. A second try with the same refresh token finds nothing.
std::optional<IssuedTokens> AccountStore::refresh(std::string_view refreshToken) {
  const auto it = std::ranges::find_if(
      sessions_,
      [&](const Session& s) { return !s.ended && !s.refreshUsed && s.tokens.refreshToken == refreshToken; });
  if (it == sessions_.end()) return std::nullopt;
  it->refreshUsed = true;  // a refresh token is good for one use
  // Copied before issue(), which appends to sessions_ and may move the elements that the iterator
  // points to.
  const std::string accountId = it->tokens.accountId;
  const std::string listedId = it->listedId;
  return issue(accountId, listedId);
}

std::optional<std::string> AccountStore::signOut(std::string_view accessToken) {
  Session* session = sessionByAccess(accessToken);
  if (!session || session->ended) return std::nullopt;
  session->ended = true;
  std::string accountId = session->tokens.accountId;
  const std::string listedId = session->listedId;
  // Removes the sign-in from the list and also ends the pairs from its other refreshes, not just
  // the one presented.
  endListedSession(accountId, listedId);
  return accountId;
}

AccountStore::Session* AccountStore::sessionByAccess(std::string_view accessToken) {
  const auto it =
      std::ranges::find_if(sessions_, [&](const Session& s) { return s.tokens.accessToken == accessToken; });
  return it == sessions_.end() ? nullptr : &*it;
}

const AccountStore::Session* AccountStore::sessionByAccess(std::string_view accessToken) const {
  return const_cast<AccountStore*>(this)->sessionByAccess(accessToken);
}

TokenState AccountStore::check(std::string_view accessToken) const {
  const Session* session = sessionByAccess(accessToken);
  // Tested before expiry, so a signed-out token reads as unknown even when it has also expired.
  if (!session || session->ended) return TokenState::unknown;
  return g_get_real_time() >= session->expiresAtUs ? TokenState::expired : TokenState::valid;
}

std::optional<std::string> AccountStore::accountOf(std::string_view accessToken) const {
  if (check(accessToken) != TokenState::valid) return std::nullopt;
  return sessionByAccess(accessToken)->tokens.accountId;
}

void AccountStore::expireAccessTokens() {
  const int64_t now = g_get_real_time();
  // check() treats the exact expiry moment as expired, so setting it to now takes effect at once;
  // min() keeps earlier expiries as they were. Refresh tokens stay usable.
  for (Session& session : sessions_) session.expiresAtUs = std::min(session.expiresAtUs, now);
}

}  // namespace zelvo::fakecloud
