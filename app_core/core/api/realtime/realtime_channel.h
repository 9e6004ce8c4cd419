#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/realtime/realtime_event.h"
#include "core/api/web_socket.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo::api {

// The account's realtime socket, kept open for as long as its session lives: it authenticates with the session's
// access token (as the first message, or in the address when the service wants that), turns each message into a
// RealtimeEvent, drops duplicates and stale ones, and reconnects with back-off after every loss. One channel per
// signed-in session; the owner disposes it when the session ends. Main thread only.
class RealtimeChannel {
 public:
  // The session's access token, refreshed first when `forceRefresh`; none when there is no session or the
  // refresh failed (the loop then ends quietly). Expected never to fail.
  using TokenSource = std::function<Task<std::optional<std::string>>(bool forceRefresh)>;
  using SocketOpener = std::function<Task<std::shared_ptr<AppSocket>>(std::string url)>;

  struct Callbacks {
    TokenSource token;
    std::function<void(bool connected)> onConnectionChanged;
    std::function<void()> onReconnected;  // after every successful connection but the first
    std::function<void()> onRevoked;      // once, when the service revoked the session
  };

  struct Options {
    std::string url;     // the realtime endpoint; ApiConfig::realtimeUrl() when empty
    SocketOpener open;   // connectSocket when empty
    Clock* clock = nullptr;                              // appClock() when null
    std::function<std::chrono::milliseconds()> jitter;   // backoffJitter when empty
  };

  // All four callbacks are required (std::invalid_argument otherwise).
  explicit RealtimeChannel(Callbacks callbacks);
  RealtimeChannel(Callbacks callbacks, Options options);
  ~RealtimeChannel();
  RealtimeChannel(const RealtimeChannel&) = delete;
  RealtimeChannel& operator=(const RealtimeChannel&) = delete;

  // Runs the connect loop until it ends (dispose, revocation, or no token); returns at once when it already runs.
  // The loop does not depend on this object: destroying the channel stops it.
  Task<void> connect();
  // Stops for good: reports the loss of the connection, closes the socket and waits for that, ends `events`.
  Task<void> dispose();

  // Delivered events, in order of arrival, each once; events while nobody listens are lost.
  EventStream<RealtimeEvent>& events();

  bool connected() const;
  bool running() const;
  bool tokenInUrl() const;
  int attempt() const;

  // Shared with the running loop, so that the loop never depends on this object.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zelvo::api
