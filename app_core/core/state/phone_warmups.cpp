/*
 * Builds the gateway link and media session of one phone before its viewer opens, if allowed on a
 * background stream session, and takes them down when nobody uses them. `begin` applies the
 * refusals and allowances, `open` builds the parked pair, `askSession` chains the session, link
 * and media through shared futures, and `follow` judges how they ended. `current_` is the one warm
 * phone; `close` ignores a phone that is no longer current, so late events do nothing. A viewer
 * calls `take`, and with a background session `promote` and then `handedOver`.
 */
#include "core/state/phone_warmups.h"

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/platform/web_address.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/failure_text.h"

namespace zelvo {
namespace {

using api::ApiStreamSession;

std::string area(const std::string& id) { return "warm[" + id + "]"; }

// A task started now whose outcome any number of flows can wait for.
template <typename T>
Future<T> started(SpawnedWork& work, Task<T> task, CancellationToken token) {
  Completer<T> done;
  auto future = done.future();
  // Captures nothing and takes the task and completer as parameters, so both live in the
  // coroutine's own frame after `started` has returned.
  auto run = [](Task<T> work, Completer<T> outcome) -> Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(work);
        outcome.complete();
      } else {
        outcome.complete(co_await std::move(work));
      }
    } catch (const Cancelled&) {
      // Cancellation goes up to the spawned work instead of into the completer; other failures are
      // handed to whoever awaits the future.
      throw;
    } catch (...) {
      outcome.fail(std::current_exception());
    }
  };
  work.spawn("warm", "a step ahead", run(std::move(task), std::move(done)), std::move(token));
  return future;
}

// Waits for the session, then connects the link to the gateway it names. That gateway is
// remembered per phone, which gives `gatewayGuess` its first choice next time. The media session
// gets the ICE servers before the link connects.
Task<void> connectOn(Future<ApiStreamSession> background, std::string id, std::string apiBase,
                     api::GatewayConnection* link, api::WebRtcSession* media) {
  ApiStreamSession session = co_await background;
  std::string gateway = session.gatewayUrl(apiBase);
  link->memory().gateways.lastGatewayFor[id] = gateway;
  nlohmann::json servers = nlohmann::json::array();
  for (const auto& server : session.iceServers()) servers.push_back(*server);
  media->updateIceServers(servers);
  // Named first: a temporary owning strings inside a co_await expression is copied bitwise by GCC 12.
  api::GatewaySession target{gateway, session.ticket()};
  co_await link->connect(std::move(target));
}

// The second await does not wait: `connectOn` needed the same session before it could finish.
// Media therefore starts on a connected link, and a failed connect throws here before media is
// touched.
Task<void> startAfter(Future<void> connecting, Future<ApiStreamSession> background, api::WebRtcSession* media) {
  co_await connecting;
  ApiStreamSession session = co_await background;
  co_await media->start(std::move(session));
}

// Holds the phone by value so that both objects outlive the awaits. Media goes first because it
// was built on a reference to the connection.
Task<void> disposeBoth(std::shared_ptr<WarmPhone> warm) {
  co_await warm->media->dispose();
  co_await warm->connection->dispose(false, "not opened");
}

// Also covers a warm-up closed before its session arrived: the late session is awaited and then
// ended on the service. If the request failed, the await throws and there is nothing to close.
Task<void> closeOnService(Future<ApiStreamSession> background, api::CloudPhoneApi* api) {
  ApiStreamSession session = co_await background;
  co_await api->closeStreamSession(session.sessionId());
}

}  // namespace

std::string_view warmStageName(WarmStage stage) {
  switch (stage) {
    case WarmStage::press: return "press";
    case WarmStage::details: return "details";
    case WarmStage::opening: return "opening";
  }
  return "press";
}

// ---- allowance ----------------------------------------------------------------------------------------------

void WarmAllowance::spend(const std::string& id, Instant now) {
  // One attempt counts twice: in the window shared by all phones and as this phone's own hold.
  recent_.push_back(now);
  holds_[id] = now + kHoldFor;
}

// A hold ends exactly at its time: after an attempt at 100 s the phone is refused at 114 s and
// free again at 115 s, provided the shared window has room.
std::optional<std::string> WarmAllowance::whyNot(const std::string& id, Instant now) {
  if (auto hold = holds_.find(id); hold != holds_.end() && hold->second > now) return "asked just now";
  // Old attempts are dropped here, just before counting, so the list needs no timer. One exactly
  // 60 s old no longer counts.
  std::erase_if(recent_, [&](Instant at) { return now - at >= kWindow; });
  if (recent_.size() >= kMostInWindow) return "too many just now";
  return std::nullopt;
}

// Replaces whatever hold the phone has, even a longer one, so the last caller decides. It does not
// count as an attempt in the window.
void WarmAllowance::leaveAlone(const std::string& id, Instant until) { holds_[id] = until; }

void WarmAllowance::forget() {
  holds_.clear();
  recent_.clear();
}

// ---- warm-ups -----------------------------------------------------------------------------------------------

PhoneWarmups::PhoneWarmups(WarmupHost& host, Clock& clock) : host_(host), clock_(clock) {}

PhoneWarmups::~PhoneWarmups() { closeAll("the store is going"); }

// Uses the monotonic clock, so setting the computer's time does not distort the result.
long long PhoneWarmups::elapsedMs(const WarmPhone& warm) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - warm.startedAt).count();
}

// The first reason that applies is returned, none means allowed. `begin` asks before opening and
// `askIfAllowed` asks again, because the phone may have changed in between.
std::optional<std::string> PhoneWarmups::whyNot(const models::CloudPhone& phone) const {
  if (!host_.signedIn()) return "not signed in";
  if (!host_.phoneSettled(phone)) return "not known yet";
  // A phone in maintenance is not online either; the maintenance is the reason worth telling.
  if (phone.underMaintenance(clock_.now())) return "in maintenance";
  if (phone.status != models::DeviceStatus::online) return "not online";
  if (host_.openViewers() > 0) return "a phone is open here";
  if (host_.hasFrameReport(phone.id)) return "being watched";
  if (phone.sharedFrom) return "somebody else's phone";
  return std::nullopt;
}

// A pause holds for every phone and is tested before the phone's own allowance. The method is not
// const because the allowance drops old attempts while checking.
std::optional<std::string> PhoneWarmups::whyNoSession(const std::string& id) {
  if (pausedUntil_ && *pausedUntil_ > clock_.now()) return "told to stop for now";
  return sessions_.whyNot(id, clock_.now());
}

void PhoneWarmups::begin(const std::string& id, WarmStage stage, bool withSession) {
  auto phone = host_.deviceOrNull(id);
  if (!phone) return;
  // A press alone never asks for a session, whatever the caller passes.
  const bool wanted = withSession && stage != WarmStage::press;
  if (!current_ || current_->deviceId != id) {
    auto reason = whyNot(*phone);
    // The opening allowance is skipped when a session is wanted and may be asked for now. Example:
    // a press at 0 s holds the phone in `opens_` until 15 s; if it ended and the details open at 3
    // s, `sessions_` has no hold yet, so the warm-up still starts.
    if (!reason && !(wanted && !whyNoSession(id))) reason = opens_.whyNot(id, clock_.now());
    if (reason) {
      debugLog(area(id), "not loading ahead, " + *reason);
      return;
    }
    // Closed only after the new phone passed its checks, so a refused request leaves the current
    // warm-up running.
    if (current_) close(current_, "another phone");
    open(*phone, stage);
    current_->wantsSession = wanted;
  } else {
    // Stage and wish only grow. If a late press could lower `details` again, `pressEnded` would
    // close the warm-up.
    current_->stage = std::max(current_->stage, stage);
    current_->wantsSession = current_->wantsSession || wanted;
  }
  askIfAllowed(current_);
}

void PhoneWarmups::open(const models::CloudPhone& phone, WarmStage stage) {
  opens_.spend(phone.id, clock_.now());
  auto warm = std::make_shared<WarmPhone>();
  warm->deviceId = phone.id;
  warm->stage = stage;
  warm->startedAt = clock_.monotonicNow();
  warm->tickets = std::make_unique<api::StreamTicketKeeper>(host_.api(), clock_);
  warm->connection = api::GatewayConnection::pending(host_.api().streaming());
  warm->connection->park();
  auto options = mediaOptions;
  options.lowLatencyAudio = host_.lowLatencyAudio();
  options.serviceUrl = host_.api().baseUrl();
  warm->media = std::make_unique<api::WebRtcSession>(*warm->connection, warm->sink, options, clock_);
  warm->media->park();
  // With seeded ICE servers the media opens at once. Otherwise `starting` stays empty, which tells
  // `askSession` to start the media itself.
  if (!host_.api().streaming().iceServers.seeded().empty())
    warm->starting = started(work_, warm->media->open(), alive_.token());
  // Only a head start: `connectOn` later uses the gateway named by the session.
  if (auto guess = gatewayGuess(phone)) warm->connection->preconnect(*guess);
  work_.spawn("warm", "warming the connection", host_.api().warmConnection(), alive_.token());
  // Set before the listeners and the timer exist, because `close` acts on the current phone only.
  current_ = warm;
  debugLog(area(phone.id), std::string("loading ahead (") + std::string(warmStageName(stage)) + ")");
  listenTo(warm);
  // Watches the media's opening so that a failure there closes the warm-up. `askSession` spawns
  // another `follow` once there is a session to wait for.
  work_.spawn("warm", "following", follow(warm), alive_.token());
  // The timer and the host connection are stored in the warm phone itself, so a strong pointer in
  // their callbacks would be a cycle that keeps it alive.
  warm->giveUp = clock_.startTimer(kGiveUpAfter, [this, weak = std::weak_ptr(warm)] {
    if (auto held = weak.lock()) close(held, "nobody opened it");
  });
  warm->hostWatch = host_.listen([this, weak = std::weak_ptr(warm)] {
    if (auto held = weak.lock()) phoneChanged(held);
  });
}

// Prefers the gateway last used for this phone, then the address of its region's probe. Without a
// usable probe there is no guess, and the link waits for the session's gateway or the viewer.
std::optional<std::string> PhoneWarmups::gatewayGuess(const models::CloudPhone& phone) const {
  const auto& known = host_.api().streaming().gateways.lastGatewayFor;
  if (auto found = known.find(phone.id); found != known.end()) return found->second;
  for (const auto& region : host_.regions()) {
    if (region.code != phone.region.code) continue;
    // The probe address names the region's servers; its path is the probe's own, not a gateway's path prefix.
    std::optional<WebAddress> probe = region.probeUrl ? WebAddress::parse(*region.probeUrl) : std::nullopt;
    if (!probe) return std::nullopt;
    return probe->withPath("").text();
  }
  return std::nullopt;
}

// The end of either half closes the whole warm-up. A gateway end marked final also bars the phone
// from background sessions for 60 s.
void PhoneWarmups::listenTo(const std::shared_ptr<WarmPhone>& warm) {
  std::weak_ptr<WarmPhone> weak = warm;
  warm->subscriptions.push_back(warm->connection->ended.listen([this, weak](const api::GatewayEnd& end) {
    if (auto held = weak.lock()) close(held, "gateway closed: " + end.toString(), end.isFinal());
  }));
  warm->subscriptions.push_back(warm->media->connectionState.listen([this, weak](api::PeerConnectionState state) {
    if (state != api::PeerConnectionState::failed && state != api::PeerConnectionState::closed) return;
    if (auto held = weak.lock()) close(held, "peer connection " + std::string(api::stateName(state)));
  }));
}

// Checks less than `whyNot`: only a phone that vanished, left the online state or went into
// maintenance is closed.
void PhoneWarmups::phoneChanged(const std::shared_ptr<WarmPhone>& warm) {
  auto phone = host_.deviceOrNull(warm->deviceId);
  if (!phone) {
    close(warm, "phone gone");
  } else if (phone->status != models::DeviceStatus::online || phone->underMaintenance(clock_.now())) {
    close(warm, "phone is " + std::string(phone->status.name()));
  }
}

// Runs at the end of each accepted `begin`, so it must itself ensure one session per warm-up,
// asked for only at `details`. A refusal here is silent: the phone stays warm without a session.
void PhoneWarmups::askIfAllowed(const std::shared_ptr<WarmPhone>& warm) {
  if (!warm->wantsSession || warm->backgroundSession || warm->stage != WarmStage::details) return;
  auto phone = host_.deviceOrNull(warm->deviceId);
  if (!phone || whyNot(*phone) || whyNoSession(warm->deviceId)) return;
  askSession(warm);
}

void PhoneWarmups::askSession(const std::shared_ptr<WarmPhone>& warm) {
  const std::string& id = warm->deviceId;
  // Spent before asking, so a request that fails counts too.
  sessions_.spend(id, clock_.now());
  warm->media->releaseOffer();
  // One request feeds the link, the media, the arrival note and `follow` through the same future.
  auto background = started(work_, warm->tickets->ask(id, api::StreamSessionKind::background), alive_.token());
  warm->backgroundSession = background;
  warm->connecting =
      started(work_, connectOn(background, id, host_.api().baseUrl(), warm->connection.get(), warm->media.get()),
              alive_.token());
  // Media already opening from `open` is left to finish; a second start is made only when there
  // was none.
  if (!warm->starting) {
    warm->starting = started(work_, startAfter(*warm->connecting, background, warm->media.get()), alive_.token());
  }
  // Holds the phone weakly, so waiting for the service does not keep a closed warm phone alive.
  auto noteArrival = [](Future<ApiStreamSession> session, std::weak_ptr<WarmPhone> weak, Clock* clock) -> Task<void> {
    std::optional<ApiStreamSession> arrived;
    try {
      arrived = co_await session;
    } catch (const std::exception&) {
      co_return;  // the follow step judges the failure
    }
    auto held = weak.lock();
    if (!held) co_return;
    held->sessionAt = clock->now();
    // A session the keeper already holds is not replaced.
    if (!held->tickets->held()) held->tickets->hold(std::move(*arrived), held->sessionAt);
  };
  work_.spawn("warm", "noting the session", noteArrival(background, warm, &clock_), alive_.token());
  debugLog(area(id), "asking for a background session");
  work_.spawn("warm", "following", follow(warm), alive_.token());
}

// Awaits the steps in order of dependence, so the reported failure is the cause: a refused session
// rather than the connect that failed because of it. The phone is held by value across the waits.
Task<void> PhoneWarmups::follow(std::shared_ptr<WarmPhone> warm) {
  auto background = warm->backgroundSession;
  auto connecting = warm->connecting;
  auto starting = warm->starting;
  std::exception_ptr failure;
  try {
    if (background) co_await *background;
    if (connecting) co_await *connecting;
    if (starting) co_await *starting;
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // `close` comes first because it may set the 60 s hold, which a 403 in `heedRefusal` then
    // replaces with 600 s. In the other order the shorter hold would win.
    close(warm, "failed: " + failureText(failure), background.has_value());
    if (background) heedRefusal(warm->deviceId, failure);
    co_return;
  }
  // Without a session only the media's opening was followed; `ready` is reserved for a phone
  // connected on a background session.
  if (!background) co_return;
  warm->ready = true;
  // The phone may have been closed or handed over during the waits.
  if (warm != current_) co_return;
  debugLog(area(warm->deviceId), "ready after " + std::to_string(elapsedMs(*warm)) + " ms");
  // This is asked only after connecting. Besides this phone's own hold, session requests for all
  // phones then pause for 600 s.
  if (!warm->connection->backgroundSessions()) {
    close(warm, "the gateway does not have them", true);
    pausedUntil_ = clock_.now() + kPauseFor;
  }
}

// Turns the service's refusal into waiting time: unavailable or rate limited pauses sessions for
// every phone, a 403 only for this one. Rethrowing is how the type behind an exception pointer is
// found.
void PhoneWarmups::heedRefusal(const std::string& id, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const api::ApiException& refusal) {
    if (refusal.isBackgroundUnavailable() || refusal.isRateLimited()) pausedUntil_ = clock_.now() + kPauseFor;
    if (refusal.status() == 403) sessions_.leaveAlone(id, clock_.now() + kPauseFor);
  } catch (...) {
    // only the service's refusals say anything here
  }
}

// Takes the pointer by value because callers pass `current_` itself, which `letGo` clears; by
// reference, `warm` would be null for the steps after it.
void PhoneWarmups::close(std::shared_ptr<WarmPhone> warm, const std::string& reason, bool leaveAlone) {
  if (!warm || warm != current_) return;
  debugLog(area(warm->deviceId), "closed after " + std::to_string(elapsedMs(*warm)) + " ms (" + reason + ")");
  // Unsubscribes before the disposal, so the link's own closing does not come back as an event.
  letGo(warm);
  if (leaveAlone) sessions_.leaveAlone(warm->deviceId, clock_.now() + kLeaveAloneFor);
  work_.spawn("warm", "letting a warm phone go", disposeBoth(warm));
  // Disposing the local halves is separate from ending the session, which the service must be told
  // about.
  if (warm->backgroundSession) {
    work_.spawn("warm", "closing the background session", closeOnService(*warm->backgroundSession, &host_.api()),
                alive_.token());
  }
}

// Detaches the phone from this class without disposing anything, which suits both `close` and a
// viewer that becomes the owner.
void PhoneWarmups::letGo(std::shared_ptr<WarmPhone> warm) {
  if (current_ == warm) current_ = nullptr;
  warm->giveUp.cancel();
  warm->subscriptions.clear();
  warm->hostWatch = ScopedConnection();
}

void PhoneWarmups::pressEnded(const std::string& id) {
  if (current_ && current_->deviceId == id && current_->stage == WarmStage::press) close(current_, "press ended");
}

// From this stage on `pressEnded` no longer closes the phone and `askIfAllowed` no longer asks for
// a session.
void PhoneWarmups::opening(const std::string& id) {
  if (current_ && current_->deviceId == id) current_->stage = WarmStage::opening;
}

std::shared_ptr<WarmPhone> PhoneWarmups::take(const std::string& id) {
  if (!current_) return nullptr;
  if (current_->deviceId != id) {
    close(current_, "another phone is opening");
    return nullptr;
  }
  auto warm = current_;
  warm->stage = WarmStage::opening;
  // Without a session the viewer owns the phone from here. With one it stays current, so the
  // give-up timer and a gateway end can still close it until `handedOver`.
  if (!warm->backgroundSession) letGo(warm);
  return warm;
}

Task<bool> PhoneWarmups::promote(std::shared_ptr<WarmPhone> warm) {
  // This object may be destroyed during the await, so no member is touched afterwards until
  // `alive` has been checked.
  auto alive = alive_.watch();
  std::string failure;
  bool promoted = false;
  try {
    promoted = co_await withTimeout(kPromoteLimit, awaitFuture(warm->connection->foreground()), clock_);
    if (!promoted) failure = "unknown to the gateway, or the socket ended";
  } catch (const Cancelled& cancelled) {
    // The 4 s limit also arrives as `Cancelled`; only that case counts as a failed promotion, a
    // real cancellation goes on up.
    if (!cancelled.timedOut()) throw;
    failure = cancelled.what();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!alive) co_return false;
  // Overrides even a yes from the gateway, since a phone that is no longer current may already be
  // in disposal. The `close` below then does nothing.
  if (warm != current_) failure = "closed meanwhile";
  if (failure.empty()) co_return true;
  close(warm, "not made real: " + failure, true);
  co_return false;
}

void PhoneWarmups::handedOver(const std::shared_ptr<WarmPhone>& warm) {
  if (warm == current_) letGo(warm);
}

void PhoneWarmups::closeAll(const std::string& reason) { close(current_, reason); }

void PhoneWarmups::accountChanged() {
  closeAll("the account is going");
  // The pause and holds came from the old account's requests, so the next account starts without
  // them.
  pausedUntil_.reset();
  sessions_.forget();
  opens_.forget();
}

void PhoneWarmups::didChangeAppLifecycleState(AppLifecycle state) {
  if (state == AppLifecycle::hidden || state == AppLifecycle::paused || state == AppLifecycle::detached) {
    closeAll("app hidden");
  }
}

}  // namespace zelvo
