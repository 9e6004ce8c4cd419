#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/stream_session_views.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/frame_sink.h"
#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/desktop/app_lifecycle.h"
#include "core/state/warmup_host.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

// How far the user has gone toward opening the warm phone; only ever raised.
enum class WarmStage { press, details, opening };
std::string_view warmStageName(WarmStage stage);

// A rate limit over phone ids: each phone at most once per `holdFor`, and at most 6 attempts in any 60 s.
class WarmAllowance {
 public:
  static constexpr std::chrono::seconds kHoldFor{15};
  static constexpr std::chrono::seconds kWindow{60};
  static constexpr std::size_t kMostInWindow = 6;

  void spend(const std::string& id, Instant now);
  // "asked just now", "too many just now", or none.
  std::optional<std::string> whyNot(const std::string& id, Instant now);
  void leaveAlone(const std::string& id, Instant until);
  void forget();

 private:
  std::map<std::string, Instant> holds_;
  std::vector<Instant> recent_;
};

// One phone prepared ahead of its viewer: a parked gateway link (perhaps with a socket open to its gateway) and a
// parked media session, or both already connected on a background stream session.
struct WarmPhone {
  std::string deviceId;
  // Pictures go nowhere until the viewer points this at its own sink.
  api::RelayFrameSink sink;
  std::unique_ptr<api::GatewayConnection> connection;
  std::unique_ptr<api::WebRtcSession> media;
  std::optional<Future<api::ApiStreamSession>> backgroundSession;
  // Asks for the background session and holds it once it arrives; the viewer's keeper takes it over on promotion.
  std::unique_ptr<api::StreamTicketKeeper> tickets;
  std::optional<Future<void>> connecting;
  std::optional<Future<void>> starting;
  WarmStage stage = WarmStage::press;
  bool wantsSession = false;
  std::optional<Instant> sessionAt;
  MonotonicTime startedAt;
  bool ready = false;
  std::vector<ScopedConnection> subscriptions;
  Timer giveUp;
  ScopedConnection hostWatch;
};

// Prepares the phone the user is about to open so that its viewer starts with the link and media already built,
// and, when allowed, connected on a background stream session that the viewer then promotes. At most one phone is
// warm at a time; warm-ups are rate-limited per phone and in total and give up when nobody opens the phone.
//
// The viewer's side: `take(id)`; with no `backgroundSession` it owns `connection` and `media` from then on,
// otherwise it calls `promote` and, on true, `handedOver`. Either way it sets `sink`'s target, subscribes to the
// link's and media's events, then unparks both (and connects the link when it has no background session).
class PhoneWarmups {
 public:
  static constexpr std::chrono::seconds kGiveUpAfter{30};
  static constexpr std::chrono::seconds kPauseFor{600};
  static constexpr std::chrono::seconds kLeaveAloneFor{60};
  static constexpr std::chrono::seconds kPromoteLimit{4};

  PhoneWarmups(WarmupHost& host, Clock& clock);
  ~PhoneWarmups();
  PhoneWarmups(const PhoneWarmups&) = delete;
  PhoneWarmups& operator=(const PhoneWarmups&) = delete;

  void begin(const std::string& id, WarmStage stage, bool withSession);
  void pressEnded(const std::string& id);
  void opening(const std::string& id);
  std::shared_ptr<WarmPhone> take(const std::string& id);
  Task<bool> promote(std::shared_ptr<WarmPhone> warm);
  void handedOver(const std::shared_ptr<WarmPhone>& warm);
  void closeAll(const std::string& reason);
  void accountChanged();
  std::optional<std::string> whyNot(const models::CloudPhone& phone) const;
  void didChangeAppLifecycleState(AppLifecycle state);

  const std::shared_ptr<WarmPhone>& current() const { return current_; }
  // What the warm-ups started and has not ended yet.
  const SpawnedWork& work() const { return work_; }
  // Options of the media sessions made ahead (tests keep them on loopback).
  api::WebRtcOptions mediaOptions;

 private:
  std::optional<std::string> whyNoSession(const std::string& id);
  void open(const models::CloudPhone& phone, WarmStage stage);
  std::optional<std::string> gatewayGuess(const models::CloudPhone& phone) const;
  void listenTo(const std::shared_ptr<WarmPhone>& warm);
  void phoneChanged(const std::shared_ptr<WarmPhone>& warm);
  void askIfAllowed(const std::shared_ptr<WarmPhone>& warm);
  void askSession(const std::shared_ptr<WarmPhone>& warm);
  Task<void> follow(std::shared_ptr<WarmPhone> warm);
  void heedRefusal(const std::string& id, std::exception_ptr error);
  void close(std::shared_ptr<WarmPhone> warm, const std::string& reason, bool leaveAlone = false);
  void letGo(std::shared_ptr<WarmPhone> warm);
  long long elapsedMs(const WarmPhone& warm) const;

  WarmupHost& host_;
  Clock& clock_;
  std::shared_ptr<WarmPhone> current_;
  WarmAllowance sessions_;
  WarmAllowance opens_;
  std::optional<Instant> pausedUntil_;
  SpawnedWork work_;
  AliveGuard alive_;
};

}  // namespace zelvo
