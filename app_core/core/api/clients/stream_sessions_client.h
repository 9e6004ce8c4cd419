#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/stream_session_views.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Stream sessions of a phone for the viewer and the warm-up.
class StreamSessionsClient {
 public:
  explicit StreamSessionsClient(ApiCore& core) : core_(core) {}
  StreamSessionsClient(const StreamSessionsClient&) = delete;
  StreamSessionsClient& operator=(const StreamSessionsClient&) = delete;

  // New stream sessions are asked only through StreamTicketKeeper::ask (private below).
  // The view always names `sessionId`, whatever the answer says.
  [[nodiscard]] Task<ApiStreamSession> reissueStreamTicket(std::string sessionId);
  [[nodiscard]] Task<nlohmann::json> closeStreamSession(std::string sessionId);
  // Set once the service turned out to have no ticket re-issue route.
  bool noTicketReissue = false;

 private:
  friend class StreamTicketKeeper;
  [[nodiscard]] Task<ApiStreamSession> createStreamSession(std::string phoneId);
  [[nodiscard]] Task<ApiStreamSession> createBackgroundStreamSession(std::string phoneId);

  ApiCore& core_;
};

}  // namespace zelvo::api
