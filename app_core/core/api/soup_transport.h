#pragma once

#include <chrono>
#include <memory>

#include "core/api/api_transport.h"

namespace zelvo::api {

// How long a transport waits for a connection, and how long an idle one stays in its pool.
struct TransportLimits {
  std::chrono::milliseconds connect = std::chrono::seconds(10);
  std::chrono::seconds idle = std::chrono::seconds(60);
};

// createTransport() with other limits (the service client's are the defaults).
std::unique_ptr<ApiTransport> createTransport(TransportLimits limits, Clock& clock);

}  // namespace zelvo::api
