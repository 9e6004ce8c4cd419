#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/gptr.h"

typedef struct _SoupSession SoupSession;

namespace zelvo::api {

// "host:port" with the scheme's default port (443 for wss and https, else 80) when none is written; none when the
// text is not an address.
std::optional<std::string> socketConnectionKey(std::string_view uri);

// Connections opened ahead of one service client's sockets: an ordinary HTTPS (or HTTP) request to the socket's host
// leaves its connection idle in this warm client's pool, so that a WebSocket opened within the minute skips the
// handshakes. Main thread only.
class SocketWarmups {
 public:
  // Ages and time limits run on `clock` (not owned).
  explicit SocketWarmups(Clock& clock) : clock_(clock) {}
  ~SocketWarmups();
  SocketWarmups(const SocketWarmups&) = delete;
  SocketWarmups& operator=(const SocketWarmups&) = delete;

  // Returns at once; does nothing while an earlier warm-up of the same host and port is running or succeeded less
  // than 45 s ago.
  void prewarm(std::string uri);
  // For connectSocket: the warm client when a warm-up of the address's host started less than 60 s ago and
  // succeeded (waited for at most 2 s), else null. Either way that warm-up is used up.
  Task<GPtr<SoupSession>> take(std::string url);
  // Whether a warm-up is recorded for the address's host.
  bool has(std::string_view uri) const;

 private:
  struct Warming;

  // Holds its own reference to the warm client and to its entry: it may outlive these warm-ups.
  static Task<void> warmUp(GPtr<SoupSession> client, std::string address, std::shared_ptr<Warming> warming,
                           Clock& clock);
  // Idle connections stay pooled for the idle limit.
  GPtr<SoupSession> client();

  Clock& clock_;
  std::map<std::string, std::shared_ptr<Warming>> warmed_;
  GPtr<SoupSession> client_;
  AliveGuard alive_;
};

}  // namespace zelvo::api
