// Realtime: the session's channel, whose account events reach the stores as typed streams.
#include "core/api/cloud_phone_api.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

void AppState::startRealtime() {
  api::RealtimeChannel::Callbacks callbacks;
  api::CloudPhoneApi* client = api_;
  callbacks.token = [client](bool forceRefresh) { return client->realtimeToken(forceRefresh); };
  callbacks.onConnectionChanged = [this](bool connected) {
    if (scope_.disposed()) return;
    if (realtimeConnected_ == connected) return;
    realtimeConnected_ = connected;
    notify(SessionChanged::Topic::realtime);
  };
  // Events missed while the socket was down are made up by reloading what they would have changed.
  callbacks.onReconnected = [this] { realtimeStreams_.reconnected().emit(RealtimeReconnected{}); };
  callbacks.onRevoked = [this] { scope_.spawn("sign-out", "revoked session", handleSessionRevoked()); };
  api::RealtimeChannel::Options options = realtimeOptions_.value_or(api::RealtimeChannel::Options{});
  if (options.url.empty()) options.url = api_->realtimeUrl();
  // Through the connection the client warmed ahead, when there is one.
  if (!options.open) {
    options.open = [client](std::string url) {
      return api::connectSocket(std::move(url), {}, &client->streaming().sockets);
    };
  }
  // Its reconnect backoff runs on this state's time.
  if (!options.clock) options.clock = &scope_.clock();
  realtime_ = std::make_unique<api::RealtimeChannel>(std::move(callbacks), std::move(options));
  realtimeSubscription_ =
      realtime_->events().listen([this](const api::RealtimeEvent& event) { handleRealtimeEvent(event); });
  // The loop does not depend on the channel object; disposing the channel ends it. It lives as long as the session,
  // so it is not counted with the work that ends by itself.
  spawn("realtime", "connect", realtime_->connect(), scope_.token());
}

Task<void> AppState::endRealtime() {
  realtimeSubscription_ = ScopedConnection();
  const AliveWatch alive = scope_.watch();
  if (std::unique_ptr<api::RealtimeChannel> channel = std::move(realtime_)) co_await channel->dispose();
  if (alive) realtimeConnected_ = true;
}

Task<void> AppState::handleSessionRevoked() {
  if (!scope_.signedIn() || scope_.disposed()) co_return;
  // The client signs out and reports the session lost, which ends it here.
  co_await api_->forceSignOut();
}

void AppState::handleRealtimeEvent(const api::RealtimeEvent& event) {
  if (!scope_.signedIn() || scope_.disposed()) return;
  realtimeStreams_.publish(event);
}

}  // namespace zelvo
