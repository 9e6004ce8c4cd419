// Stream sessions for the viewer and the warm-up, and connections opened ahead of use.
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/stream_sessions_client.h"
#include "core/api/path_segment.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

constexpr int kConnectionsAhead = 4;

}  // namespace

Task<ApiStreamSession> StreamSessionsClient::createStreamSession(std::string phoneId) {
  RequestOptions options;
  options.idempotencyKey = ApiCore::newIdempotencyKey();
  co_return ApiStreamSession(
      co_await core_.request("POST", "/v1/devices/" + pathSegment(phoneId) + "/sessions", options));
}

Task<ApiStreamSession> StreamSessionsClient::createBackgroundStreamSession(std::string phoneId) {
  RequestOptions options;
  options.body = nlohmann::json{{"background", true}};
  options.idempotencyKey = ApiCore::newIdempotencyKey();
  co_return ApiStreamSession(
      co_await core_.request("POST", "/v1/devices/" + pathSegment(phoneId) + "/sessions", options));
}

Task<ApiStreamSession> StreamSessionsClient::reissueStreamTicket(std::string sessionId) {
  RequestOptions options;
  nlohmann::json answer = co_await core_.request("POST", "/v1/sessions/" + pathSegment(sessionId) + "/ticket", options);
  // The holder keeps its session: the view names the session asked for even when the answer names none or another.
  answer["session_id"] = sessionId;
  co_return ApiStreamSession(std::move(answer));
}

Task<nlohmann::json> StreamSessionsClient::closeStreamSession(std::string sessionId) {
  RequestOptions options;
  co_return co_await core_.request("DELETE", "/v1/sessions/" + pathSegment(sessionId), options);
}

Task<void> ApiCore::warmConnection() {
  try {
    // The connection is opened with the session the next request will use.
    co_await ensureFreshAccess();
    co_await renewAhead();
    co_await openConnection();
  } catch (const std::exception& error) {
    debugLog("api", std::string("connection not warmed (") + error.what() + ")");
  }
}

Task<void> ApiCore::renewAhead() {
  if (refreshing_ || !currentTokens_ || !accessAgeing()) co_return;
  if (currentTokens_->refreshToken.empty() && !borrowedToken_) co_return;
  noteAgeingTried();  // each access token is renewed ahead at most once
  std::string failure;
  try {
    if (!co_await tryRefresh()) failure = "the session was not refreshed";
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("api", "not renewed ahead (" + failure + ")");
}

namespace {

Task<void> openAhead(ApiCore* api, Completer<void> done) {
  try {
    co_await api->openConnection();
  } catch (const std::exception& error) {
    debugLog("api", std::string("connection not opened ahead (") + error.what() + ")");
  }
  done.complete();
}

}  // namespace

Task<void> ApiCore::preconnect() {
  std::vector<Future<void>> openings;
  for (int i = 0; i < kConnectionsAhead; ++i) {
    Completer<void> done;
    openings.push_back(done.future());
    spawn("api", "preconnect", openAhead(this, std::move(done)), alive_.token());
  }
  for (const Future<void>& opening : openings) {
    try {
      co_await opening;
    } catch (const Abandoned&) {
      // the client went away
    }
  }
}

}  // namespace zelvo::api
