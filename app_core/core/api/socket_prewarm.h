#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/async/task.h"
#include "core/util/gptr.h"

typedef struct _SoupSession SoupSession;

namespace zelvo::api {

// Opens an ordinary HTTPS (or HTTP) request to the socket's host ahead of time, so that its connection waits idle in
// the warm client's pool and a WebSocket opened within the minute skips the handshakes. Returns at once; does nothing
// while an earlier warm-up of the same host and port is running or succeeded less than 45 s ago.
void prewarmSocket(std::string uri);

// "host:port" with the scheme's default port (443 for wss and https, else 80) when none is written; none when the
// text is not an address.
std::optional<std::string> socketConnectionKey(std::string_view uri);

// For connectSocket: the warm client when a warm-up of the address's host started less than 60 s ago and succeeded
// (waited for at most 2 s), else null. Either way that warm-up is used up.
Task<GPtr<SoupSession>> takeWarmSession(std::string url);

// Whether a warm-up is recorded for the address's host (tests).
bool hasSocketWarmup(std::string_view uri);

}  // namespace zelvo::api
