#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::fakecloud {

struct Account {
  std::string id;
  std::string email;
  std::string password;
  std::string name;
  int64_t number = 0;          // the 12-digit account number
  nlohmann::json extra = nlohmann::json::object();  // further keys of the account object, as the service sends them

  nlohmann::json toJson() const;
};

struct IssuedTokens {
  std::string accessToken;
  std::string refreshToken;
  std::string accountId;
};

enum class TokenState { valid, expired, unknown };

// The accounts and their signed-in sessions. Access tokens are JWT-shaped with "iat" and "exp" so that the client
// can time its refreshes; a refresh rotates both tokens, retiring the old refresh token at once and leaving the old
// access token to its expiry (requests already under way still pass).
class AccountStore {
 public:
  void add(Account account);
  const Account* find(std::string_view id) const;
  Account* find(std::string_view id);
  const Account* findByEmail(std::string_view email) const;  // e-mail compared without regard to case

  IssuedTokens signIn(const std::string& accountId);
  std::optional<IssuedTokens> refresh(std::string_view refreshToken);
  // Ends the session that the access token belongs to; answers its account id.
  std::optional<std::string> signOut(std::string_view accessToken);

  TokenState check(std::string_view accessToken) const;
  std::optional<std::string> accountOf(std::string_view accessToken) const;  // a valid token's account

  // Where an account is signed in, as its session list shows it: every sign-in (kept through its refreshes) and
  // devices seeded without tokens. Records in the service's shape; "current" marks the one `accessToken` belongs to.
  void addListedSession(const std::string& accountId, nlohmann::json record);
  std::vector<nlohmann::json> listedSessions(const std::string& accountId, std::string_view accessToken) const;
  // A request on `accessToken`: its sign-in was seen now, from the client named by `userAgent` (when given).
  void touch(std::string_view accessToken, std::string_view userAgent);
  // Ends one listed session of the account (its tokens too); false when it has none of that id.
  bool endListedSession(const std::string& accountId, std::string_view id);
  // Ends every listed session of the account but the one `accessToken` belongs to; answers how many.
  int endOtherSessions(const std::string& accountId, std::string_view accessToken);

  void setAccessLifetime(std::chrono::seconds lifetime) { accessLifetime_ = lifetime; }
  void expireAccessTokens();  // every access token issued so far expires now

 private:
  struct Session {
    IssuedTokens tokens;
    int64_t expiresAtUs = 0;
    bool ended = false;        // signed out: both tokens refused
    bool refreshUsed = false;  // rotated: the access token lives on until it expires
    std::string listedId;      // the sign-in it belongs to
  };
  struct Listed {
    std::string accountId;
    nlohmann::json record;
  };
  std::string listedIdOf(std::string_view accessToken) const;
  Session* sessionByAccess(std::string_view accessToken);
  const Session* sessionByAccess(std::string_view accessToken) const;
  IssuedTokens issue(const std::string& accountId, const std::string& listedId);

  std::vector<Account> accounts_;
  std::vector<Session> sessions_;
  std::vector<Listed> listed_;
  uint64_t signIns_ = 0;
  std::chrono::seconds accessLifetime_{3600};
  uint64_t issued_ = 0;
};

}  // namespace zelvo::fakecloud
