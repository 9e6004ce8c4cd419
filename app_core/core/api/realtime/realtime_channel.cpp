/*
 * Keeps a socket to the service open and turns its frames into events without repeats. runLoop
 * gets a token, lets connectOnce hold one connection until it ends, then acts on the CloseOutcome:
 * stop, connect again at once, or sleep in waitBackoff first. Frames enter through the listener,
 * pass parseRealtimeEvent and isFresh, and leave on the event stream. Everything works on one
 * State held by shared_ptr, so the loop can wind down after the channel object is gone. Code that
 * resumes from a wait has to check `stopped` before it goes on, because halt may have run
 * meanwhile.
 */
#include "core/api/realtime/realtime_channel.h"

#include <glib.h>

#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/api/api_config.h"
#include "core/api/realtime/realtime_reconnect.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/failure_text.h"
#include "core/util/redact.h"

namespace zelvo::api {
namespace {

using nlohmann::json;

constexpr const char* kRealtimeArea = "realtime";

// Escapes everything but unreserved characters, so "a+b/c" becomes "a%2Bb%2Fc" and fits in a
// query. GLib allocates the result, hence g_free as the deleter.
std::string percentEncoded(const std::string& text) {
  std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE), g_free);
  return escaped ? escaped.get() : "";
}

void replaceAll(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  // The search goes on after the three characters of the mask; starting at `at` again would never
  // end for a secret such as "*".
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
}

// An error text with the token gone in every form it may take, then the usual redaction.
std::string scrubbed(std::string text, const std::string& token) {
  replaceAll(text, percentEncoded(token));
  replaceAll(text, token);
  return redactSecrets(text);
}

// What one connection's listener reports back to the loop.
struct Link {
  Completer<void> ended;
  std::exception_ptr failure;
  bool frameArrived = false;
};

}  // namespace

// Authentication mode, sequence numbers and seen notifications live here rather than in Link
// because they must outlast a single connection: a message sent again after a reconnect is still
// recognised as a repeat.
struct RealtimeChannel::State {
  Callbacks callbacks;
  std::string url;
  SocketOpener open;
  Clock* clock;
  std::function<std::chrono::milliseconds()> jitter;

  EventStream<RealtimeEvent> events;
  std::shared_ptr<AppSocket> socket;
  CancellationToken stop;  // wakes the loop's waits once stopped
  bool tokenInUrl = false;
  // Set by an "auth.ok" frame or by a close that asks for first-message authentication, and not
  // cleared between connections. Once true, a 4401 close no longer switches the token into the
  // address.
  bool authOkSeen = false;
  bool connected = false;
  bool stopped = false;
  bool running = false;
  bool hasConnected = false;
  // Waits since the last frame; selects the back-off step and returns to 0 with the next frame.
  int attempt = 0;
  std::map<std::string, std::int64_t> lastSeq;
  std::set<std::string> seenNotifications;

  // Reports changes only, so the loop and disposeState may both set false and the owner hears it
  // once. The field changes before the callback runs, which lets the callback read the new value.
  void setConnected(bool now) {
    if (connected == now) return;
    connected = now;
    callbacks.onConnectionChanged(now);
  }

  void halt() {
    // Must be set before the cancel: connectOnce and waitBackoff swallow Cancelled only when they
    // find `stopped` true, and would otherwise rethrow it.
    stopped = true;
    stop.cancel();
  }

  // Tells whether an event is new and records it as seen, so it may be asked only once per event.
  // State and progress events of a device share one counter: after a state with seq 5, a progress
  // with seq 5 is dropped and one with seq 7 passes. Events with seq 0, notifications without an
  // id, and the remaining kinds always pass.
  bool isFresh(const RealtimeEvent& event) {
    auto bySeq = [&](const std::string& deviceId, std::int64_t seq) {
      if (seq == 0) return true;
      auto& last = lastSeq[deviceId];
      if (seq <= last) return false;
      last = seq;
      return true;
    };
    if (auto* state = std::get_if<DeviceStateEvent>(&event)) return bySeq(state->deviceId, state->seq);
    if (auto* progress = std::get_if<DeviceProgressEvent>(&event)) return bySeq(progress->deviceId, progress->seq);
    if (auto* note = std::get_if<NotificationEvent>(&event)) {
      return note->notificationId.empty() || seenNotifications.insert(note->notificationId).second;
    }
    return true;
  }

  void onFrame(Link& link, const SocketFrame& frame) {
    // Any frame, even a binary one, proves the connection works and restarts the back-off. Opening
    // alone does not, so a service that accepts and drops at once is still met with growing waits.
    attempt = 0;
    link.frameArrived = true;
    if (frame.binary) return;
    json message = parseBoundedJson(frame.data);
    if (message.is_discarded()) {
      // One bad frame must not cost the connection: a reconnect would only meet the next one.
      debugLog(kRealtimeArea, "skipped a frame that is not JSON, or nests too deep");
      return;
    }
    if (!message.is_object()) return;
    // Handled before parsing, which would otherwise deliver it to listeners as an UnknownEvent.
    if (message.contains("type") && message["type"] == "auth.ok") {
      authOkSeen = true;
      return;
    }
    try {
      RealtimeEvent event = parseRealtimeEvent(message);
      if (isFresh(event)) events.emit(event);
    } catch (const std::exception& e) {
      debugLog(kRealtimeArea, std::string("skipped a malformed event (") + e.what() + ")");
    }
  }

  SocketListener listenerFor(std::shared_ptr<Link> link) {
    // Weak, so that a socket holding this listener does not keep the State alive, which itself
    // holds the socket.
    std::weak_ptr<State> weak = self;
    auto end = [link] {
      // A failure and a close may both arrive for one connection; the completer is completed for
      // the first only.
      if (!link->ended.isCompleted()) link->ended.complete();
    };
    return SocketListener{
        [weak, link](const SocketFrame& frame) {
          if (auto state = weak.lock(); state && !link->ended.isCompleted()) state->onFrame(*link, frame);
        },
        [link, end](std::exception_ptr failure) {
          // Stored before end() wakes connectOnce, which reads it right after its wait.
          link->failure = failure;
          end();
        },
        end};
  }

  // Set by the channel's constructor, before any listener is made; weak because an owning pointer
  // to itself would never free the State.
  std::weak_ptr<State> self;
};

namespace {

using State = RealtimeChannel::State;

Task<void> awaitFuture(Future<void> done) { co_await done; }

Task<void> sleepOn(std::chrono::microseconds delay, Clock* clock) { co_await sleepFor(delay, *clock); }

void closeQuietly(const std::shared_ptr<AppSocket>& socket) {
  if (socket) spawn(kRealtimeArea, "close", socket->close());
}

// One connection, from opening to its end; gives what to do next.
Task<CloseOutcome> connectOnce(std::shared_ptr<State> state, std::string token) {
  // Fixed for the whole connection, so that its close is judged by the mode it was really opened
  // with.
  const bool inUrl = state->tokenInUrl;
  auto link = std::make_shared<Link>();
  std::shared_ptr<AppSocket> socket;
  std::exception_ptr failure;
  try {
    std::string url = inUrl ? state->url + "?token=" + percentEncoded(token) : state->url;
    auto opening = withCancellation(state->stop, state->open(std::move(url)));
    socket = co_await std::move(opening);
    // A stop during the opening found no socket in the State to close, so the new one is closed
    // here.
    if (state->stopped) {
      closeQuietly(socket);
      co_return CloseOutcome{CloseOutcome::Next::atOnce};
    }
    if (!inUrl) socket->add(json{{"type", "auth"}, {"token", token}}.dump());
    // Published so that disposeState and the destructor can reach the open socket.
    state->socket = socket;
    state->setConnected(true);
    // Tested before hasConnected is set, which leaves the first connection out.
    if (state->hasConnected) state->callbacks.onReconnected();
    state->hasConnected = true;
    socket->listen(state->listenerFor(link));
    auto ended = withCancellation(state->stop, awaitFuture(link->ended.future()));
    co_await std::move(ended);
    failure = link->failure;
  } catch (const Cancelled&) {
    // Cancelled is expected only after halt; any other cancellation travels on to whoever awaits
    // connect().
    if (!state->stopped) throw;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // When halt ended the wait, link->ended is still open and the old listener would go on passing
  // frames; an empty one takes its place.
  if (socket) socket->listen({});
  if (state->stopped) co_return CloseOutcome{CloseOutcome::Next::atOnce};
  if (failure) {
    debugLog(kRealtimeArea, "connection failed: " + scrubbed(failureText(failure), token));
    closeQuietly(socket);
    // The default outcome: wait with back-off, then try again with the same mode and no forced
    // refresh.
    co_return CloseOutcome{};
  }
  const std::string reason = socket->closeReason();
  CloseOutcome outcome = closeOutcome({socket->closeCode(), reason, inUrl, link->frameArrived, state->authOkSeen});
  debugLog(kRealtimeArea, "closed (" + std::to_string(socket->closeCode().value_or(0)) + " " + scrubbed(reason, token) + ")");
  if (outcome.tokenInUrl) state->tokenInUrl = *outcome.tokenInUrl;
  if (outcome.acknowledgeFirstMessage) state->authOkSeen = true;
  co_return outcome;
}

Task<void> waitBackoff(std::shared_ptr<State> state, std::chrono::seconds closeDelay) {
  const auto wait = backoffWait(state->attempt, closeDelay, state->jitter());
  // Counted before the sleep. With no close delay and 100 ms of jitter, attempt 0 waits 1.1 s and
  // the next one 2.1 s.
  state->attempt += 1;
  try {
    auto sleeping = withCancellation(state->stop, sleepOn(wait, state->clock));
    co_await std::move(sleeping);
  } catch (const Cancelled&) {
    if (!state->stopped) throw;
  }
}

Task<void> runLoop(std::shared_ptr<State> state) {
  bool forceRefresh = false;
  while (!state->stopped) {
    auto asking = state->callbacks.token(forceRefresh);
    std::optional<std::string> token = co_await std::move(asking);
    if (!token || state->stopped) break;

    auto connecting = connectOnce(state, std::move(*token));
    CloseOutcome outcome = co_await std::move(connecting);
    state->socket.reset();
    // Halting comes before the callbacks, so the owner is told of the lost connection and the
    // revocation when the channel has already stopped.
    if (outcome.next == CloseOutcome::Next::revoked && !state->stopped) {
      debugLog(kRealtimeArea, "session revoked");
      state->halt();
      state->setConnected(false);
      state->callbacks.onRevoked();
      break;
    }
    state->setConnected(false);
    if (state->stopped) break;
    // Overwritten after each connection, so a forced refresh applies to the next token request
    // alone.
    forceRefresh = outcome.forceRefresh;
    if (outcome.next == CloseOutcome::Next::afterBackoff) {
      auto waiting = waitBackoff(state, outcome.closeDelay);
      co_await std::move(waiting);
    }
  }
}

Task<void> runGuarded(std::shared_ptr<State> state) {
  // `running` is set before the first wait below, so a second connect() during a run ends here
  // instead of opening another socket.
  if (state->running) co_return;
  state->stopped = false;
  // halt leaves the old token cancelled; a new run needs a fresh one for its waits to last.
  state->stop = CancellationToken();
  state->running = true;
  // Clears `running` on every way out, including an exception from the loop.
  struct Done {
    State& state;
    ~Done() { state.running = false; }
  } done{*state};
  auto loop = runLoop(state);
  co_await std::move(loop);
}

Task<void> disposeState(std::shared_ptr<State> state) {
  state->halt();
  state->setConnected(false);
  // Taken out of the State first, so nothing else finds the socket and closes it again during the
  // wait.
  if (auto socket = std::exchange(state->socket, nullptr)) {
    auto closing = socket->close();
    co_await std::move(closing);
  }
  state->events.close();
}

}  // namespace

RealtimeChannel::RealtimeChannel(Callbacks callbacks) : RealtimeChannel(std::move(callbacks), Options{}) {}

RealtimeChannel::RealtimeChannel(Callbacks callbacks, Options options) : state_(std::make_shared<State>()) {
  if (!callbacks.token || !callbacks.onConnectionChanged || !callbacks.onReconnected || !callbacks.onRevoked) {
    throw std::invalid_argument("the realtime channel needs all four callbacks");
  }
  state_->self = state_;
  state_->callbacks = std::move(callbacks);
  state_->url = options.url.empty() ? ApiConfig::realtimeUrl() : std::move(options.url);
  state_->open = options.open ? std::move(options.open)
                              : SocketOpener([](std::string url) { return connectSocket(std::move(url)); });
  // Not owned. The loop can outlive the channel, so a clock passed in must outlive the loop as
  // well.
  state_->clock = options.clock ? options.clock : &appClock();
  state_->jitter = options.jitter ? std::move(options.jitter) : backoffJitter;
}

RealtimeChannel::~RealtimeChannel() {
  // The owner is going: the loop winds down on its own and must not call back into it.
  state_->callbacks.onConnectionChanged = [](bool) {};
  state_->callbacks.onReconnected = [] {};
  state_->callbacks.onRevoked = [] {};
  state_->connected = false;
  state_->events.close();
  state_->halt();
  closeQuietly(std::exchange(state_->socket, nullptr));
}

Task<void> RealtimeChannel::connect() { return runGuarded(state_); }

Task<void> RealtimeChannel::dispose() { return disposeState(state_); }

EventStream<RealtimeEvent>& RealtimeChannel::events() { return state_->events; }

bool RealtimeChannel::connected() const { return state_->connected; }
bool RealtimeChannel::running() const { return state_->running; }
bool RealtimeChannel::tokenInUrl() const { return state_->tokenInUrl; }
int RealtimeChannel::attempt() const { return state_->attempt; }

}  // namespace zelvo::api
