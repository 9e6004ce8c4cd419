// The session side of the service client: session repair, the one shared refresh, adopting and dropping tokens.
#include <utility>

#include "core/api/api_core.h"
#include "core/api/client_identity.h"
#include "core/api/dto/api_account.h"
#include "core/api/dto/json_view.h"
#include "core/api/token_lifetime.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"

namespace zelvo::api {

using Json = nlohmann::json;

// The lambda holds copies of the request because it may run twice. The answer lives in this frame,
// and withRepair returns normally only after an attempt has filled it.
Task<nlohmann::json> ApiCore::withAuthRepair(std::string method, std::string path, RequestOptions options) {
  std::optional<Json> answer;
  auto attempt = [this, &answer, method, path, options] {
    return keepInto(requestOnce(method, path, options), &answer);
  };
  co_await withRepair(std::move(attempt));
  co_return std::move(*answer);
}

// Runs the attempt at most twice: once after an optional early renewal, and again only if the
// first was refused as unauthorized and a newer token is at hand.
Task<void> ApiCore::withRepair(std::function<Task<void>()> attempt) {
  const std::uint64_t generation = generation_;
  if (accessNeedsRenewing()) {
    try {
      co_await ensureFreshAccess();
    } catch (const std::exception&) {
      // the refresh's own failure is not this call's
    }
    // The session changed during the wait, so sending now would act for a different one than the
    // caller meant.
    if (generation_ != generation) throw ApiException::sessionChanged();
  }
  // Copied before sending, so a later comparison shows whether someone else renewed the token
  // meanwhile.
  const std::string sentToken = currentTokens_ ? currentTokens_->accessToken : std::string();

  // Kept outside the handler because C++ does not allow co_await inside a catch block. If the
  // renewal fails, this first error is the one thrown.
  std::optional<ApiException> failure;
  try {
    co_await attempt();
    co_return;
  } catch (const ApiException& error) {
    failure = error;
  }
  if (failure->isUnauthorized() && currentTokens_ && generation_ == generation) {
    // A token that changed while this request was out was already refreshed by another caller: resend only.
    bool renewed = currentTokens_->accessToken != sentToken;
    if (!renewed) renewed = co_await tryRefresh();
    if (renewed) {
      try {
        co_await attempt();
        co_return;
      } catch (const ApiException& error) {
        failure = error;
      }
    }
  }
  noteSuspended(*failure, generation);
  throw *failure;
}

// A scheduled deletion counts as a suspension only with status 403. Errors from an earlier session
// are not reported.
void ApiCore::noteSuspended(const ApiException& error, std::uint64_t generation) {
  bool suspended = error.isAccountSuspended() || (error.isAccountDeletionScheduled() && error.status() == 403);
  if (suspended && generation_ == generation && callbacks_)
    callbacks_->onSuspended(ApiSuspension::fromError(error), std::nullopt);
}

// Concurrent callers share one refresh through refreshing_ and wait on the same future. True means
// that the same session now holds usable new tokens; declined, refused, lost and failed all give
// false.
Task<bool> ApiCore::tryRefresh() {
  if (!currentTokens_) co_return false;
  const std::uint64_t generation = generation_;
  std::optional<Future<RefreshOutcome>> running = refreshing_;
  if (!running) {
    Completer<RefreshOutcome> done;
    // Set before the spawn, so a refresh that finishes at once clears it and does not leave a
    // finished future behind.
    running = refreshing_ = done.future();
    // The refresh owns the only producer: should it be cancelled, every waiter sees it abandoned.
    spawn("api", "refresh", runRefresh(generation, *currentTokens_, std::move(done)), alive_.token());
  }
  RefreshOutcome outcome = RefreshOutcome::failed;
  try {
    outcome = co_await *running;
  } catch (const Abandoned&) {
    co_return false;
  }
  co_return (outcome == RefreshOutcome::refreshed || outcome == RefreshOutcome::tookOver) &&
      generation_ == generation;
}

// Joins a refresh already under way, whatever its result, and otherwise starts one only for a
// stale token.
Task<void> ApiCore::ensureFreshAccess() {
  if (refreshing_) {
    Future<RefreshOutcome> running = *refreshing_;
    try {
      co_await running;
    } catch (const std::exception&) {
      // waiting for it is all this call wants
    }
    co_return;
  }
  if (!accessStale()) co_return;
  // Recorded before the attempt, so a failed early renewal is not repeated for this token with
  // every request. A 401 can still trigger a refresh.
  staleTriedToken_ = currentTokens_->accessToken;
  co_await tryRefresh();
}

// Needs currentTokens_ to be set. With a share of 0.8 and a margin of 60 s, a token of 600 s ages
// at 480 s, but one of 200 s once it is older than 140 s, because the margin comes first.
bool ApiCore::ageingBy(double share, std::chrono::seconds margin) const {
  const std::string& token = currentTokens_->accessToken;
  auto lifetime = tokenLifetime(token);
  if (!lifetime) return false;
  const Instant now = clock().now();
  // Age counted from the local arrival does not depend on this machine's clock agreeing with the
  // service's. Without an arrival, only the expiry time can be compared.
  auto arrival = arrivals_.find(token);
  if (arrival != arrivals_.end() && lifetime->issuedAt) {
    auto life = lifetime->expiresAt - *lifetime->issuedAt;
    auto age = now - arrival->second;
    return age >= std::chrono::duration_cast<Instant::duration>(life * share) || life - age < margin;
  }
  return lifetime->expiresAt - now < margin;
}

bool ApiCore::accessStale() const {
  if (!currentTokens_ || currentTokens_->accessToken.empty()) return false;
  if (currentTokens_->accessToken == staleTriedToken_) return false;
  return ageingBy(0.8, std::chrono::seconds(60));
}

// An earlier threshold than accessStale: a token of 600 s ages at 420 s here and is stale at 480
// s.
bool ApiCore::accessAgeing() const {
  if (!currentTokens_ || currentTokens_->accessToken.empty()) return false;
  if (currentTokens_->accessToken == ageingTriedToken_) return false;
  if (accessStale()) return true;
  // accessStale also says false for a token already tried, so that case is ruled out here before
  // the wider threshold applies.
  if (currentTokens_->accessToken == staleTriedToken_) return false;
  return ageingBy(0.7, std::chrono::seconds(120));
}

void ApiCore::noteAgeingTried() {
  if (currentTokens_) ageingTriedToken_ = currentTokens_->accessToken;
}

void ApiCore::noteArrival(const std::string& accessToken) {
  // Keeps the map small. A forgotten arrival only makes ageingBy fall back to the expiry time.
  if (arrivals_.size() > 8) arrivals_.clear();
  arrivals_[accessToken] = clock().now();
}

// Asks the lender for a token and keeps it in memory only. No answer in time, none at all and an
// empty one all end as an invalid refresh, which runRefresh turns into a lost session.
Task<ApiCore::RefreshOutcome> ApiCore::borrowRefresh(std::uint64_t generation) {
  std::optional<std::string> token;
  try {
    token = co_await withTimeout(kBorrowLimit, borrowedToken_(), clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  }
  if (!token || token->empty()) throw ApiException::invalidRefresh();
  if (generation_ != generation) co_return RefreshOutcome::declined;
  noteArrival(*token);
  // The empty refresh token marks the session as borrowed; tagAccount checks for it.
  currentTokens_ = AuthTokens{*token, "", std::nullopt};
  co_return RefreshOutcome::refreshed;
}

// Settles the shared future on every path but cancellation, where dropping the producer tells the
// waiters.
Task<void> ApiCore::runRefresh(std::uint64_t generation, AuthTokens tokens, Completer<RefreshOutcome> done) {
  RefreshOutcome outcome = RefreshOutcome::failed;
  std::exception_ptr error;
  // Named, not a temporary of the await: GCC 12 copies a closure temporary of a co_await expression bitwise.
  auto refresh = [this, generation, tokens] { return refreshUnderGuard(generation, tokens); };
  const bool borrowed = static_cast<bool>(borrowedToken_);
  try {
    if (borrowed) {
      outcome = co_await borrowRefresh(generation);
    } else {
      outcome = co_await tokenStore_->guard(std::move(refresh));
    }
  } catch (const Cancelled&) {
    throw;  // the client is going; waiters see the refresh abandoned
  } catch (const ApiException& refusal) {
    // A final 4xx ends the session: a 400 that is not retryable is refused, while a rate limit or
    // a plain 500 is merely failed and leaves the tokens in place. For a borrowed session, any
    // ApiException means lost.
    bool refused = refusal.isInvalidRefresh() || refusal.isUnauthorized() ||
                   (refusal.status() >= 400 && refusal.status() <= 499 && !refusal.isRateLimited() &&
                    !refusal.retryable());
    outcome = borrowed ? RefreshOutcome::lost : refused ? RefreshOutcome::refused : RefreshOutcome::failed;
  } catch (...) {
    error = std::current_exception();
  }
  if (outcome == RefreshOutcome::refused && generation_ == generation) {
    co_await signOut();
    if (callbacks_) callbacks_->onSessionLost();
  } else if (outcome == RefreshOutcome::lost && generation_ == generation) {
    // The owning window keeps its own tokens: only this process lets go of the session.
    currentTokens_.reset();
    if (callbacks_) callbacks_->onSessionLost();
  }
  // Cleared before the future settles, so a waiter that resumes can start a new refresh instead of
  // joining this finished one.
  refreshing_.reset();
  if (error) {
    done.fail(error);
  } else {
    done.complete(outcome);
  }
}

// Runs inside the token store's guard and reads the store before spending the refresh token. The
// generation is checked again after each wait that comes before a change to the session, since a
// sign-out may have happened meanwhile.
Task<ApiCore::RefreshOutcome> ApiCore::refreshUnderGuard(std::uint64_t generation, AuthTokens tokens) {
  if (generation_ != generation) co_return RefreshOutcome::declined;
  std::optional<AuthTokens> stored = co_await tokenStore_->read();
  if (generation_ != generation) co_return RefreshOutcome::declined;
  if (stored && stored->refreshToken != tokens.refreshToken) {
    // Another process refreshed or signed in since: take its tokens instead of spending our rotated one.
    if (stored->accountId && tokens.accountId && *stored->accountId != *tokens.accountId) {
      dropSession();
      if (callbacks_) callbacks_->onSessionChanged();
      co_return RefreshOutcome::declined;
    }
    // Keeps our account id when the stored tokens have none.
    currentTokens_ = stored->withAccount(stored->accountId ? stored->accountId : tokens.accountId);
    co_return RefreshOutcome::tookOver;
  }

  RequestOptions options;
  // Both flags must be off: the repair path could end up waiting for the very refresh that is
  // making this call.
  options.auth = false;
  options.retryOnUnauthorized = false;
  options.body = Json{{"refresh_token", tokens.refreshToken}};
  Json answer = co_await request("POST", "/v1/auth/refresh", std::move(options));
  std::optional<AuthTokens> fresh;
  try {
    fresh = AuthTokens::fromJson(answer).withAccount(tokens.accountId);
  } catch (const JsonTypeError&) {
    // An unreadable answer counts as failed, so the session is not ended over it.
    co_return RefreshOutcome::failed;
  }
  if (generation_ != generation) {
    // The session ended while the answer was on its way, so the new tokens belong to nobody and
    // are logged out in the background.
    spawn("api", "logout", logoutQuietly(fresh->accessToken), alive_.token());
    co_return RefreshOutcome::declined;
  }
  co_await adopt(*fresh);
  if (callbacks_) {
    if (auto suspension = ApiSuspension::fromJson(answer)) {
      callbacks_->onSuspended(*suspension, tokens.accountId);
    } else {
      callbacks_->onArrived(tokens.accountId);
    }
  }
  co_return RefreshOutcome::refreshed;
}

// The explicit bearer makes the call end the given token, whatever session is current by then.
Task<void> ApiCore::logoutQuietly(std::string accessToken) {
  RequestOptions options;
  options.bearer = std::move(accessToken);
  try {
    co_await requestOnce("POST", "/v1/auth/logout", std::move(options));
  } catch (const ApiException&) {
    // nothing to do about tokens the service would not end
  }
}

Task<void> ApiCore::adopt(AuthTokens tokens, bool arrived) {
  // Adopting the same token again must not restart its age, so only a different one is noted.
  if (arrived && (!currentTokens_ || currentTokens_->accessToken != tokens.accessToken))
    noteArrival(tokens.accessToken);
  // Memory changes before the store is awaited, so requests made in between already use the new
  // token.
  currentTokens_ = tokens;
  co_await tokenStore_->write(std::move(tokens));
}

// The account id found here serves only the suspension callback; the tokens are adopted without
// one, and tagAccount can add it later.
Task<void> ApiCore::adoptSignIn(AuthSession session) {
  std::optional<ApiSuspension> suspension = session.suspension;
  std::optional<std::string> accountId;
  const Json& account = session.account.json();
  if (auto id = account.find("id"); id != account.end() && id->is_string()) {
    if (const auto& text = id->get_ref<const std::string&>(); !text.empty()) accountId = text;
  }
  AuthTokens tokens{session.accessToken, session.refreshToken, std::nullopt};  // named: see runRefresh
  co_await adopt(std::move(tokens));
  if (suspension && callbacks_) callbacks_->onSuspended(*suspension, accountId);
}

// Raising the generation is how running requests and refreshes learn that their session is over.
void ApiCore::dropSession() {
  ++generation_;
  currentTokens_.reset();
}

// The tokens are copied first because clearUnderGuard compares them with the store. Memory is
// emptied before that wait, so calls made meanwhile carry no token.
Task<void> ApiCore::signOut() {
  std::optional<AuthTokens> old = currentTokens_;
  dropSession();
  if (old && old->accountId) keptAnswers_.forget(*old->accountId);
  auto clear = [this, old] { return clearUnderGuard(old); };  // named: see runRefresh
  co_await tokenStore_->guard(std::move(clear));
}

Task<void> ApiCore::clearUnderGuard(std::optional<AuthTokens> old) {
  std::optional<AuthTokens> stored = co_await tokenStore_->read();
  // Another process has stored another session since: that one is not ours to clear.
  if (stored && old && stored->refreshToken != old->refreshToken) co_return;
  co_await tokenStore_->clear();
}

Task<bool> ApiCore::restoreSession() {
  Future<void> loading = keptAnswers_.loadDisk();  // not awaited: the first public revalidation waits for it
  (void)loading;
  currentTokens_ = co_await tokenStore_->read();
  co_return currentTokens_.has_value();
}

// Counts as a new session, so work left from the previous one is disregarded. No arrival is noted,
// because these tokens may have been issued long ago.
Task<void> ApiCore::resumeSession(AuthTokens tokens) {
  ++generation_;
  co_await adopt(std::move(tokens), false);
}

Task<void> ApiCore::tagAccount(std::string accountId) {
  // A borrowed session belongs to the window that lent it and is never tagged here.
  if (!currentTokens_ || currentTokens_->refreshToken.empty() || currentTokens_->accountId == accountId) co_return;
  AuthTokens tagged = currentTokens_->withAccount(std::move(accountId));
  currentTokens_ = tagged;
  co_await tokenStore_->write(std::move(tagged));
}

void ApiCore::adoptBorrowedSession(std::string accessToken) {
  currentTokens_ = AuthTokens{std::move(accessToken), "", std::nullopt};
}

// Unlike signOut, this clears the store without comparing its tokens and leaves the kept answers
// alone.
Task<void> ApiCore::detachSession() {
  dropSession();
  auto clear = [this] { return tokenStore_->clear(); };  // named: GCC 12 copies a closure temporary bitwise
  co_await tokenStore_->guard(std::move(clear));
}

Task<void> ApiCore::forceSignOut() {
  co_await signOut();
  if (callbacks_) callbacks_->onSessionLost();
}

Task<std::optional<std::string>> ApiCore::realtimeToken(bool forceRefresh) {
  if (!currentTokens_) co_return std::nullopt;
  if (forceRefresh) {
    bool refreshed = co_await tryRefresh();
    // Gives nothing after a failed forced refresh, and not the old token the caller wanted
    // replaced.
    if (!refreshed) co_return std::nullopt;
  }
  // Checked again because the session may have ended during the wait.
  if (!currentTokens_) co_return std::nullopt;
  co_return currentTokens_->accessToken;
}

void ApiCore::refreshUserAgent() { transport_->setUserAgent(identity_.userAgent()); }

// The identity must be loaded first, since the user agent is built from it.
Task<void> ApiCore::loadIdentity() {
  co_await identity_.load(localStore_);
  refreshUserAgent();
}

}  // namespace zelvo::api
