/*
 * Gets the stream session under way at the click on a phone, so that the viewer finds its answer
 * already coming. ask() looks at the phone's state and starts a coroutine that sets the default
 * size, then asks for the ticket. The pending answer has one owner at a time: take() hands it to
 * the viewer, and a destructor that still holds it passes it on to be awaited and closed.
 */
#include "core/viewer/session_ahead.h"

#include "core/api/cloud_phone_api.h"
#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/viewer/stream_sizes.h"

namespace zelvo::viewer {
namespace {

using models::DeviceStatus;

Task<api::ApiStreamSession> askAfterDefaultSize(AppState& app, std::string deviceId) {
  co_await applyDefaultResolution(app, deviceId);
  co_return co_await api::StreamTicketKeeper::ask(app.api(), std::move(deviceId));
}

// `client` watches the app state, which goes no later than the client it uses.
Task<void> closeWhenIn(Future<api::ApiStreamSession> ticket, api::CloudPhoneApi* api, AliveWatch client) {
  api::ApiStreamSession session = co_await ticket;
  // The wait for the ticket can outlast the app state that owns `api`, so the raw pointer is used
  // only after this check.
  if (!client) co_return;
  co_await api->closeStreamSession(session.sessionId());
}

}  // namespace

std::shared_ptr<SessionAhead> SessionAhead::ask(AppState& app, const std::string& deviceId) {
  if (!app.signedIn()) return nullptr;
  const models::CloudPhone* phone = app.phones().deviceOrNull(deviceId);
  if (!phone || phone->fromSnapshot || phone->underMaintenance(app.clock().now())) return nullptr;
  if (phone->status != DeviceStatus::online && phone->status != DeviceStatus::reconnecting) return nullptr;
  if (const std::shared_ptr<WarmPhone>& warm = app.warmups().current();
      warm && warm->deviceId == deviceId && warm->backgroundSession) {
    return nullptr;
  }
  return std::make_shared<SessionAhead>(
      started("viewer", askAfterDefaultSize(app, deviceId), app.scope().token()), app);
}

SessionAhead::SessionAhead(Future<api::ApiStreamSession> session, AppState& app)
    : session_(std::move(session)), app_(app), appAlive_(app.scope().watch()) {}

SessionAhead::~SessionAhead() {
  // Empty after take(), so a session handed over is not closed here. With the app state gone,
  // `app_` would dangle and nothing is sent.
  if (session_ && appAlive_) closeUnusedSession(std::move(*session_), app_);
}

std::optional<Future<api::ApiStreamSession>> SessionAhead::take() {
  std::optional<Future<api::ApiStreamSession>> taken = std::move(session_);
  // A moved-from optional still counts as set; without the reset the destructor would go on to
  // close the session just handed out.
  session_.reset();
  return taken;
}

void closeUnusedSession(Future<api::ApiStreamSession> session, AppState& app) {
  spawn("viewer", "closing an unused session", closeWhenIn(std::move(session), &app.api(), app.scope().watch()));
}

}  // namespace zelvo::viewer
