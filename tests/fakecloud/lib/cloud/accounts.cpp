#include "cloud/accounts.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace zelvo::fakecloud {
namespace {

std::string base64Url(std::string_view data) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string out(encoded);
  g_free(encoded);
  std::ranges::replace(out, '+', '-');
  std::ranges::replace(out, '/', '_');
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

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
  for (const auto& [key, value] : extra.items()) json[key] = value;
  return json;
}

void AccountStore::add(Account account) { accounts_.push_back(std::move(account)); }

const Account* AccountStore::find(std::string_view id) const {
  const auto it = std::ranges::find(accounts_, id, &Account::id);
  return it == accounts_.end() ? nullptr : &*it;
}

Account* AccountStore::find(std::string_view id) {
  return const_cast<Account*>(std::as_const(*this).find(id));
}

const Account* AccountStore::findByEmail(std::string_view email) const {
  for (const Account& account : accounts_)
    if (g_ascii_strcasecmp(account.email.c_str(), std::string(email).c_str()) == 0) return &account;
  return nullptr;
}

IssuedTokens AccountStore::issue(const std::string& accountId) {
  const int64_t now = g_get_real_time();
  const int64_t issuedAt = now / G_USEC_PER_SEC;
  const nlohmann::json claims = {{"sub", accountId},
                                 {"iat", issuedAt},
                                 {"exp", issuedAt + accessLifetime_.count()},
                                 {"jti", std::to_string(++issued_) + randomHex(2)}};
  IssuedTokens tokens;
  tokens.accessToken = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + "." +
                       base64Url(randomHex(8));
  tokens.refreshToken = "rt_" + randomHex(6);
  tokens.accountId = accountId;
  sessions_.push_back({tokens, now + static_cast<int64_t>(accessLifetime_.count()) * G_USEC_PER_SEC, false, false});
  return tokens;
}

IssuedTokens AccountStore::signIn(const std::string& accountId) { return issue(accountId); }

std::optional<IssuedTokens> AccountStore::refresh(std::string_view refreshToken) {
  const auto it = std::ranges::find_if(
      sessions_,
      [&](const Session& s) { return !s.ended && !s.refreshUsed && s.tokens.refreshToken == refreshToken; });
  if (it == sessions_.end()) return std::nullopt;
  it->refreshUsed = true;  // a refresh token is good for one use
  return issue(std::string(it->tokens.accountId));
}

std::optional<std::string> AccountStore::signOut(std::string_view accessToken) {
  Session* session = sessionByAccess(accessToken);
  if (!session || session->ended) return std::nullopt;
  session->ended = true;
  return session->tokens.accountId;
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
  if (!session || session->ended) return TokenState::unknown;
  return g_get_real_time() >= session->expiresAtUs ? TokenState::expired : TokenState::valid;
}

std::optional<std::string> AccountStore::accountOf(std::string_view accessToken) const {
  if (check(accessToken) != TokenState::valid) return std::nullopt;
  return sessionByAccess(accessToken)->tokens.accountId;
}

void AccountStore::expireAccessTokens() {
  const int64_t now = g_get_real_time();
  for (Session& session : sessions_) session.expiresAtUs = std::min(session.expiresAtUs, now);
}

}  // namespace zelvo::fakecloud
