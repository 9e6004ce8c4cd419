#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/api/dto/stream_session_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"

namespace zelvo {
class AppState;
}

namespace zelvo::viewer {

// A stream session asked for at the click that opens a phone, before the viewer that shows it is built: the
// viewer's own steps before its ask (the default stream size first) run then, so the answer is on its way while
// the page is made. The viewer takes it in place of asking; one nobody takes is closed on the service.
class SessionAhead {
 public:
  // None when the viewer would not ask for a session at once: the phone is unknown, not yet confirmed, not up
  // (the viewer wakes it first) or under maintenance, or its warm-up holds a background session to promote.
  static std::shared_ptr<SessionAhead> ask(AppState& app, const std::string& deviceId);

  SessionAhead(Future<api::ApiStreamSession> session, AppState& app);
  ~SessionAhead();
  SessionAhead(const SessionAhead&) = delete;
  SessionAhead& operator=(const SessionAhead&) = delete;

  // The session, once; none afterwards.
  std::optional<Future<api::ApiStreamSession>> take();

 private:
  std::optional<Future<api::ApiStreamSession>> session_;
  AppState& app_;
  AliveWatch appAlive_;
};

// Closes a session nobody will use once it arrives (errors ignored), while the app state lives.
void closeUnusedSession(Future<api::ApiStreamSession> session, AppState& app);

}  // namespace zelvo::viewer
