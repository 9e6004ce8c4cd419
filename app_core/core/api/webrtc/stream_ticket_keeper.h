#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/api/clients/stream_sessions_client.h"
#include "core/api/dto/stream_session_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/clock.h"

namespace zelvo::api {

// A stream session for viewing now, or one made ahead in the background that the viewer promotes later.
enum class StreamSessionKind { foreground, background };

// Holds one viewer's stream session so that a reconnect reuses its ticket while the ticket is good, renews the
// ticket every 45 s while the stream is open, and sorts the service's refusals of a renewal into: try later (none),
// take a new session (none, the held ticket made unusable), renewal not offered (none, off for the process), and
// the phone or session gone (the ApiException passed on). Main thread only.
class StreamTicketKeeper {
 public:
  static constexpr std::chrono::seconds kRefreshEvery{45};
  static constexpr std::chrono::seconds kLiveAfterClose{30};
  static constexpr std::chrono::seconds kReusableFor{55};

  explicit StreamTicketKeeper(StreamSessionsClient& api, Clock& clock = appClock());
  StreamTicketKeeper(const StreamTicketKeeper&) = delete;
  StreamTicketKeeper& operator=(const StreamTicketKeeper&) = delete;

  // Asks the service for a new stream session for a phone. Every new stream session of the app is asked here: the
  // viewer's, the warm-up's background one and a viewer window's early one. The caller holds the answer.
  [[nodiscard]] static Task<ApiStreamSession> ask(StreamSessionsClient& api, std::string deviceId,
                                                  StreamSessionKind kind = StreamSessionKind::foreground);
  [[nodiscard]] Task<ApiStreamSession> ask(std::string deviceId, StreamSessionKind kind = StreamSessionKind::foreground) {
    return ask(api_, std::move(deviceId), kind);
  }
  // Takes over what `other` holds, with its issue time and open state; `other` is left empty. A warm phone's
  // background session passes to the viewer's keeper this way.
  void takeFrom(StreamTicketKeeper& other);

  // Keeps `session`, issued at `issuedAt` (default now). A renewed ticket of the held session keeps its open state.
  void hold(ApiStreamSession session, std::optional<Instant> issuedAt = std::nullopt);
  void opened();
  // The ticket stays live for 30 s after its stream closed.
  void closed();
  // The held ticket is of no further use.
  void gone();
  // Drops everything.
  void forget();

  bool live() const;
  // The held session while its ticket may be used again, else none.
  std::optional<ApiStreamSession> reusable() const;
  const std::optional<ApiStreamSession>& held() const { return held_; }
  const std::optional<Instant>& issuedAt() const { return issuedAt_; }

  // Renews the held ticket; concurrent callers share one request. Yields none when nothing could be renewed; fails
  // with the service's "not_found" or "device_not_running".
  Future<std::optional<ApiStreamSession>> reissue();

  // Renews every 45 s while the stream is open and `renewNow` answers true.
  void startRefresh(std::function<bool()> renewNow);
  void stopRefresh();
  bool isRefreshing() const { return refresh_.pending(); }

 private:
  Task<void> runReissue(Completer<std::optional<ApiStreamSession>> done);
  Task<std::optional<ApiStreamSession>> doReissue();
  void armRefresh();
  void tick();

  StreamSessionsClient& api_;
  Clock& clock_;
  std::optional<ApiStreamSession> held_;
  std::optional<Instant> issuedAt_;
  Timer refresh_;
  std::function<bool()> renewNow_;
  std::optional<Future<std::optional<ApiStreamSession>>> inFlight_;
  bool open_ = false;
  std::optional<Instant> liveFrom_;
  AliveGuard alive_;
};

}  // namespace zelvo::api
