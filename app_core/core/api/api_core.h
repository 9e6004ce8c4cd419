#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/api_transport.h"
#include "core/api/auth_tokens.h"
#include "core/api/client_identity.h"
#include "core/api/dto/api_account.h"
#include "core/api/kept_answers.h"
#include "core/api/local_store.h"
#include "core/api/session_callbacks.h"
#include "core/api/token_store.h"
#include "core/api/webrtc/open_times.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::api {

class StreamingMemory;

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

// The request road every endpoint shares: builds the address and headers, attaches the session's bearer (only
// towards the API origin), repairs an expired session with one refresh and one resend, reads and decodes the
// answer and types every failure as ApiException. Holds the session and its refresh; no endpoint lives here.
class ApiCore {
 public:
  struct Options {
    std::unique_ptr<TokenStore> tokens;       // an InMemoryTokenStore when none
    std::unique_ptr<ApiTransport> transport;  // createTransport() when none
    std::optional<std::string> baseUrl;       // ApiConfig::baseUrl() when none
    // ApiConfig::realtimeUrl() when none and the base address is the configured one; else the base address's own.
    std::optional<std::string> realtimeUrl;
    // Token ages, kept answers and time limits; the system clock when none. Not owned.
    Clock* clock = nullptr;
    std::optional<LocalStore> localStore;  // LocalStore::forHost() when none
  };
  explicit ApiCore(Options options);
  ~ApiCore();
  ApiCore(const ApiCore&) = delete;
  ApiCore& operator=(const ApiCore&) = delete;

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
  // The values this client keeps on the computer; the app state's stores keep theirs here too.
  const LocalStore& localStore() const { return localStore_; }
  // Who this client is; its device id is kept in the local store.
  const ClientIdentity& identity() const { return identity_; }
  ClientIdentity& identity() { return identity_; }
  // Loads the identity from the local store and sends its user agent from then on. Never fails.
  [[nodiscard]] Task<void> loadIdentity();
  // How long opening a phone took, kept in the local store.
  OpenTimes& openTimes() { return openTimes_; }
  // What this client's phone streams learnt: every gateway link and media session opened for it shares it.
  StreamingMemory& streaming() { return *streaming_; }

  // Whether the session's bearer and device id may travel with a request to `address`: the same scheme, host and
  // port as the base address, and never plain http except to a loopback host.
  bool sendsCredentialsTo(std::string_view address) const;
  // The endpoints this client was resolved to; everything that reaches the service on its behalf starts here.
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& realtimeUrl() const { return realtimeUrl_; }
  // The clock this client reads and waits on; an app state over it should share it.
  Clock& clock() const { return clock_; }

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

  // ---- Connections ahead of use (stream_session_endpoints.cpp) ----
  // Refreshes a stale session (or joins a running refresh), renews an ageing one ahead, then opens a connection to
  // the API ahead of use; never throws, logs a failure.
  [[nodiscard]] Task<void> warmConnection();
  // Refreshes an ageing access token once, ahead of its end; never throws, logs a failure.
  [[nodiscard]] Task<void> renewAhead();
  // Four connections opened at once at start-up; never throws, logs each failure.
  [[nodiscard]] Task<void> preconnect();

  // ---- Local session operations (cloud_phone_session.cpp) ----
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

 private:
  // Byte bodies (pictures, uploads, downloads) go through the same transport and session repair.
  friend class BytesClient;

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
  ApiTransport& transport() { return *transport_; }
  void noteSuspended(const ApiException& error, std::uint64_t generation);

  [[nodiscard]] Task<RefreshOutcome> borrowRefresh(std::uint64_t generation);
  [[nodiscard]] Task<void> runRefresh(std::uint64_t generation, AuthTokens tokens, Completer<RefreshOutcome> done);
  [[nodiscard]] Task<RefreshOutcome> refreshUnderGuard(std::uint64_t generation, AuthTokens tokens);
  [[nodiscard]] Task<void> clearUnderGuard(std::optional<AuthTokens> old);
  [[nodiscard]] Task<void> logoutQuietly(std::string accessToken);
  void dropSession();
  void noteArrival(const std::string& accessToken);
  bool ageingBy(double share, std::chrono::seconds margin) const;

  LocalStore localStore_;
  ClientIdentity identity_;
  Clock& clock_;
  std::unique_ptr<TokenStore> tokenStore_;
  std::unique_ptr<ApiTransport> transport_;
  std::string baseUrl_;
  std::string realtimeUrl_;
  std::unique_ptr<StreamingMemory> streaming_;
  std::optional<AuthTokens> currentTokens_;
  std::optional<Future<RefreshOutcome>> refreshing_;
  std::uint64_t generation_ = 0;
  SessionCallbacks* callbacks_ = nullptr;
  BorrowedToken borrowedToken_;
  KeptAnswers keptAnswers_{localStore_};
  OpenTimes openTimes_{localStore_};
  std::map<std::string, Instant> arrivals_;
  std::optional<std::string> staleTriedToken_;
  std::optional<std::string> ageingTriedToken_;
  AliveGuard alive_;
};

}  // namespace zelvo::api
