/*
 * Keeps a viewer's stream session and decides whether its ticket can serve again or has to be
 * renewed. hold() stores the session, opened() and closed() move the live window, and reusable()
 * combines that window with the ticket's age. Renewals, asked for by a caller or by the periodic
 * tick, run through reissue() as one shared request whose result goes back into hold(). The
 * coroutines watch alive_, since the keeper can be destroyed while a request is out.
 */
#include "core/api/webrtc/stream_ticket_keeper.h"

#include "core/api/api_exception.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

constexpr const char* kTicketArea = "viewer[ticket]";

}  // namespace

StreamTicketKeeper::StreamTicketKeeper(StreamSessionsClient& api, Clock& clock) : api_(api), clock_(clock) {}

Task<ApiStreamSession> StreamTicketKeeper::ask(StreamSessionsClient& api, std::string deviceId, StreamSessionKind kind) {
  if (kind == StreamSessionKind::background) return api.createBackgroundStreamSession(std::move(deviceId));
  return api.createStreamSession(std::move(deviceId));
}

void StreamTicketKeeper::takeFrom(StreamTicketKeeper& other) {
  if (&other == this) return;
  stopRefresh();
  held_ = other.held_;
  issuedAt_ = other.issuedAt_;
  open_ = other.open_;
  liveFrom_ = other.liveFrom_;
  other.forget();
}

void StreamTicketKeeper::hold(ApiStreamSession session, std::optional<Instant> issuedAt) {
  Instant at = issuedAt.value_or(clock_.now());
  // Compared before held_ is overwritten. A different session starts unopened and live from its
  // issue time, so it can be reused for 30 s even if its stream never opens.
  bool same = held_ && held_->sessionId() == session.sessionId();
  held_ = std::move(session);
  issuedAt_ = at;
  if (!same) {
    open_ = false;
    liveFrom_ = at;
  }
}

void StreamTicketKeeper::opened() { open_ = true; }

void StreamTicketKeeper::closed() {
  // A second close must not restart the 30 s window.
  if (!open_) return;
  open_ = false;
  liveFrom_ = clock_.now();
}

// Keeps held_ for held() to show, but with no issue time and no live window both reusable() and
// doReissue() answer none.
void StreamTicketKeeper::gone() {
  open_ = false;
  liveFrom_.reset();
  issuedAt_.reset();
  stopRefresh();
}

void StreamTicketKeeper::forget() {
  gone();
  held_.reset();
}

bool StreamTicketKeeper::live() const {
  if (!held_) return false;
  return open_ || (liveFrom_ && clock_.now() - *liveFrom_ < kLiveAfterClose);
}

std::optional<ApiStreamSession> StreamTicketKeeper::reusable() const {
  // Both limits apply: a ticket issued at 0 s whose stream closes at 40 s is live until 70 s but
  // reusable only until 55 s.
  if (!held_ || !issuedAt_ || !live() || clock_.now() - *issuedAt_ >= kReusableFor) return std::nullopt;
  return held_;
}

Future<std::optional<ApiStreamSession>> StreamTicketKeeper::reissue() {
  if (inFlight_) return *inFlight_;
  Completer<std::optional<ApiStreamSession>> done;
  auto future = done.future();
  // Stored before the spawn, so a task that finishes at once can clear it without it being set
  // again afterwards.
  inFlight_ = future;
  spawn(kTicketArea, "re-issue", runReissue(std::move(done)), alive_.token());
  return future;
}

Task<void> StreamTicketKeeper::runReissue(Completer<std::optional<ApiStreamSession>> done) {
  auto alive = alive_.watch();
  std::optional<ApiStreamSession> renewed;
  std::exception_ptr failure;
  try {
    renewed = co_await doReissue();
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared before done is settled, so a waiter that calls reissue() again gets a new request and
  // not this finished one.
  if (alive) inFlight_.reset();
  failure ? done.fail(failure) : done.complete(std::move(renewed));
}

Task<std::optional<ApiStreamSession>> StreamTicketKeeper::doReissue() {
  if (!held_ || api_.noTicketReissue || !live()) co_return std::nullopt;
  auto alive = alive_.watch();
  const std::string sessionId = held_->sessionId();
  try {
    ApiStreamSession renewed = co_await api_.reissueStreamTicket(sessionId);
    // The wait may outlast the keeper or the session: alive is tested before any member is read,
    // and an answer for a session no longer held is dropped.
    if (!alive || !held_ || held_->sessionId() != sessionId) co_return std::nullopt;
    hold(renewed);
    co_return renewed;
  } catch (const ApiException& error) {
    if (error.isRouteMissing() || error.status() == 405) {
      debugLog(kTicketArea, "no ticket re-issue here, new sessions only from now on");
      // The flag sits on the client, so other keepers that use the same client stop asking too.
      api_.noTicketReissue = true;
      if (alive) stopRefresh();
      co_return std::nullopt;
    }
    if (error.code() == "not_found" || error.code() == "device_not_running") {
      if (alive) stopRefresh();
      throw;
    }
    const std::string shown = std::to_string(error.status()) + " " + error.code();
    if (error.code() == "device_not_ready" || error.code() == "network" || error.status() >= 500) {
      debugLog(kTicketArea, "re-issue failed (" + shown + ")");
      co_return std::nullopt;
    }
    debugLog(kTicketArea, "re-issue refused (" + shown + "), a new session instead");
    if (alive) gone();
    co_return std::nullopt;
  } catch (const std::exception& error) {
    debugLog(kTicketArea, std::string("re-issue failed (") + error.what() + ")");
    co_return std::nullopt;
  }
}

void StreamTicketKeeper::startRefresh(std::function<bool()> renewNow) {
  stopRefresh();
  if (api_.noTicketReissue) return;
  renewNow_ = std::move(renewNow);
  armRefresh();
}

void StreamTicketKeeper::stopRefresh() {
  refresh_.cancel();
  renewNow_ = nullptr;
}

void StreamTicketKeeper::armRefresh() {
  refresh_ = clock_.startTimer(kRefreshEvery, [this] { tick(); });
}

void StreamTicketKeeper::tick() {
  if (api_.noTicketReissue) {
    stopRefresh();
    return;
  }
  // Armed again before the renewal, so the 45 s rhythm does not wait for the service's answer.
  armRefresh();
  if (open_ && renewNow_ && renewNow_()) {
    // Errors were logged or are for the viewer's own reconnect to meet; the tick only keeps the ticket fresh.
    auto ignore = [](Future<std::optional<ApiStreamSession>> renewal) -> Task<void> {
      try {
        co_await renewal;
      } catch (const std::exception&) {
      }
    };
    spawn(kTicketArea, "periodic re-issue", ignore(reissue()), alive_.token());
  }
}

}  // namespace zelvo::api
