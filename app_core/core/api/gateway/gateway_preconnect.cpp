// A socket to the gateway opened before the stream session's ticket exists, and the fallback to the ticket in the
// address for gateways that do not take it as a message.

#include "core/api/gateway/gateway_connection.h"
#include "core/api/gateway_address.h"
#include "core/platform/web_address.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kBusyFor = 60s;
constexpr auto kTakeWait = 2s;
constexpr int kBusyStatus = 429;
constexpr int kTicketRefused = 4401;

std::string codeText(const std::optional<int>& code) { return code ? std::to_string(*code) : "none"; }

// The scheme and authority of a socket base, without the gateway's path prefix.
std::string originOf(const std::string& base) {
  // A base that does not parse is used as it stands.
  std::optional<WebAddress> parsed = WebAddress::parse(base);
  return parsed ? parsed->withPath("").text() : base;
}

}  // namespace

// Starts a dial ahead of the session and returns whether one was started, not whether it
// succeeded. It needs an idle link without a session, a gateway not known to refuse this, and no
// earlier attempt still in use; an attempt that has ended is replaced.
bool GatewayConnection::preconnect(const std::string& address) {
  auto base = gatewaySocketBase(address);
  auto key = gatewayKey(address);
  const GatewayMemory& known = memory_.gateways;
  if (!base || !key || known.noPreconnect.contains(*key)) return false;
  // The busy mark lapses by comparison with the clock, so an old entry needs no removal.
  if (auto busy = known.busyUntil.find(*key); busy != known.busyUntil.end() && busy->second > clock_.now()) {
    return false;
  }
  if (phase() != Phase::idle || session_) return false;
  if (preconnect_ && !preconnect_->ended) return false;
  Completer<void> dialled;
  preconnect_ = std::make_shared<Preconnect>(Preconnect{*key, *base, false, dialled.future(), nullptr, false});
  // The lambda takes everything as parameters because those are copied into the coroutine's frame.
  // Captures would live in the local closure, which is gone once preconnect returns while the dial
  // is still running.
  auto dial = [](GatewayConnection* self, std::shared_ptr<Preconnect> ahead, Completer<void> done) -> Task<void> {
    co_await self->dialAhead(std::move(ahead));
    // Also reached after a failed dial that dialAhead recorded as ended, so takePreconnected does
    // not wait out its full limit for it.
    done.complete();
  };
  spawn("gateway", "opening a socket ahead", dial(this, preconnect_, std::move(dialled)), alive_.token());
  return true;
}

Task<void> GatewayConnection::dialAhead(std::shared_ptr<Preconnect> ahead) {
  // Taken before the await: the connection may be gone when the dial returns, and members may be
  // touched only while this still holds.
  auto alive = alive_.watch();
  auto started = clock_.monotonicNow();
  try {
    auto socket = co_await connectSocket(connectUrl(ahead->base, std::nullopt), clientHeaders(), &memory_.sockets);
    // dropPreconnect cannot close a socket that is still being dialled, so it leaves the abandoned
    // mark and the late socket is closed here.
    if (ahead->abandoned || !alive) {
      closeSocketQuietly(std::move(socket), 1000, "not needed");
      co_return;
    }
    ahead->socket = socket;
    listenTo(socket);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - started).count();
    debugLog("gateway", "open to " + ahead->key + " before its ticket, in " + std::to_string(ms) + " ms");
  } catch (const SocketRefused& refused) {
    ahead->ended = true;
    debugLog("gateway", ahead->key + " would not pre-connect (" + refused.what() + ")");
    // A 429 stops new attempts at this gateway for 60 seconds. Other failures only end this
    // attempt, so the next call may try again.
    if (refused.status() == kBusyStatus && alive) memory_.gateways.busyUntil[ahead->key] = clock_.now() + kBusyFor;
  } catch (const std::exception& error) {
    ahead->ended = true;
    debugLog("gateway", "could not pre-connect to " + ahead->key + " (" + error.what() + ")");
  }
}

void GatewayConnection::dropPreconnect() {
  auto ahead = std::exchange(preconnect_, nullptr);
  if (!ahead) return;
  // Reaches a dial still in flight, which shares this record and checks the mark when its socket
  // arrives.
  ahead->abandoned = true;
  if (auto socket = std::exchange(ahead->socket, nullptr)) {
    closeSocketQuietly(std::move(socket), 1000, "not needed");
  }
}

bool GatewayConnection::isPreconnecting(const std::string& address) const {
  return preconnect_ && !preconnect_->ended && gatewayKey(address) == preconnect_->key;
}

// Hands over the socket opened ahead, or null when there is none to use. session_ must be set
// whenever an attempt exists, as its address decides whether the socket leads to the right
// gateway.
Task<std::shared_ptr<AppSocket>> GatewayConnection::takePreconnected() {
  auto ahead = preconnect_;
  if (!ahead) co_return nullptr;
  auto sessionKey = gatewayKey(session_->gatewayUrl);
  if (sessionKey != ahead->key) {
    debugLog("gateway", "pre-connected to " + ahead->key + ", the session is on " + sessionKey.value_or("none"));
    dropPreconnect();
    co_return nullptr;
  }
  auto alive = alive_.watch();
  try {
    co_await withTimeout(kTakeWait, awaitFuture(ahead->dial), clock_);
  } catch (const Cancelled& cancelled) {
    // Running out of the 2 seconds is an ordinary outcome handled below; a real cancellation must
    // travel on to the caller.
    if (!cancelled.timedOut()) throw;
  }
  if (!alive) co_return nullptr;
  // The attempt may have been dropped or replaced during the wait, so the record is compared
  // again. Emptying its socket field passes ownership to the caller.
  if (preconnect_ == ahead && ahead->socket) {
    preconnect_ = nullptr;
    co_return std::exchange(ahead->socket, nullptr);
  }
  // The dial was too slow or failed. Dropping it makes dialAhead close a socket that still turns
  // up.
  if (preconnect_ == ahead) dropPreconnect();
  co_return nullptr;
}

void GatewayConnection::preconnectEnded(const std::shared_ptr<Preconnect>& ahead, AppSocket* socket) {
  auto code = socket->closeCode();
  debugLog("gateway", "pre-connected socket closed before its ticket (" + codeText(code) + ")");
  ahead->socket = nullptr;
  ahead->ended = true;
  // 4401 before any ticket was sent is taken as a refusal of early sockets, so the gateway is
  // marked. After any other close the host is only prewarmed for the coming dial.
  if (code == kTicketRefused) {
    refusesPreconnect(ahead->key);
  } else if (!disposed_) {
    AppSocket::prewarm(memory_.sockets, originOf(ahead->base) + "/ping");
  }
}

// Traffic on the current socket settles the ticket question: clearing authPending_ rules out a
// later fallback. If this socket came from a fallback after 4401, the ticket itself was good and
// only its message form was refused, so the gateway is marked, once.
void GatewayConnection::heardOnCurrentSocket() {
  authPending_.reset();
  if (!std::exchange(fellBackAfterRefusal_, false) || !session_) return;
  if (auto key = gatewayKey(session_->gatewayUrl)) refusesPreconnect(*key);
}

// Decides whether an end means the ticket message went unanswered, and if so redials with the
// ticket in the address. True means the end is dealt with here. Final ends are left alone: 4401
// with "control plane" in its reason is a sign-out and returns false, while a plain 4401 falls
// back.
bool GatewayConnection::fallBackToTicket(const GatewayEnd& end) {
  if (!authPending_ || disposed_) return false;
  if (end.isFinal() || end.closeCode == 1001 || end.closeCode == 1008) return false;
  const auto& code = end.closeCode;
  if (!(code == kTicketRefused || code == 4408 || end.silent || !code || code == 1005 || code == 1006)) return false;
  debugLog("gateway", "ticket as a message got no answer (" + codeText(code) + "), dialling with it in the address");
  fellBackAfterRefusal_ = code == kTicketRefused;
  stopHeartbeat();
  if (auto old = std::exchange(socket_, nullptr)) closeSocketQuietly(std::move(old), std::nullopt, {});
  // What was waiting on the ticket's answer goes back to the queue before the redial starts, so it
  // is not lost with the old socket.
  preSocketQueue_ = std::move(*authPending_);
  authPending_.reset();
  spawn("gateway", "dialling with the ticket", redialWithTicket(), alive_.token());
  return true;
}

Task<void> GatewayConnection::redialWithTicket() {
  auto alive = alive_.watch();
  std::exception_ptr failure;
  try {
    co_await connect();
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // After the await, members may be touched only if the connection still exists.
  if (!failure || !alive) co_return;
  fellBackAfterRefusal_ = false;
  betweenSockets_ = true;
  failAnswer(failure);
  // An end without any code is not final, so its listeners may still choose to reconnect.
  if (!disposed_) ended.emit(GatewayEnd{});
}

}  // namespace zelvo::api
