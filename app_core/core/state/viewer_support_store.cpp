// Opening a phone: warming connections ahead, the early stream session of a viewer window, the picture wait that
// holds background loads back, picture quality, the viewer tour, full screen and the phone fingerprint actions.
#include "core/state/viewer_support_store.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/api/passkey_authenticator.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/platform/host.h"
#include "core/platform/web_address.h"
#include "core/state/local_settings.h"
#include "core/state/preferences_store.h"
#include "core/state/realtime_effects.h"
#include "core/state/realtime_streams.h"
#include "core/state/session_scope.h"
#include "core/state/viewer_setting_keys.h"
#include "core/util/async/cancellation.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::CloudPhone;

namespace {

constexpr auto kApiWarmEvery = std::chrono::seconds(20);
constexpr auto kEarlySessionLife = std::chrono::seconds(30);
constexpr auto kPictureWaitLimit = std::chrono::seconds(8);
// Counts distinct gateway hosts, not phones.
constexpr std::size_t kWarmHosts = 2;

// `address` with its path replaced by "/ping" (a secure WebSocket address becomes https); none unless it parses
// with a host.
std::optional<std::string> pingAddressOf(const std::string& address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed) return std::nullopt;
  // The scheme keeps the security of the original: a secure socket is probed over https, a plain
  // one over http.
  if (parsed->isSocket()) parsed = parsed->withScheme(parsed->isSecure() ? "https" : "http");
  return parsed->withPath("/ping").text();
}

// Serves both as the key that finds phones sharing a gateway and as the test that an address can
// be used at all.
std::optional<std::string> hostOf(const std::string& address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed) return std::nullopt;
  return parsed->hostAsWritten();
}

}  // namespace

ViewerSupportStore::ViewerSupportStore(SessionScope& scope, api::LocalStore localStore, ViewerService& service,
                                       ViewerSupportHost& host, PreferencesStore& preferences, LocalSettings& local,
                                       RealtimeStreams& realtime)
    : scope_(scope),
      localStore_(std::move(localStore)),
      service_(service),
      host_(host),
      preferences_(preferences),
      local_(local) {
  // The mark belongs to the session that set it; kept longer, it would hide the tour from the next
  // account signing in during the same run.
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { tourSeen_ = false; });
  // The owner switched a shared phone's fingerprint unlock: viewers of it read it again.
  fingerprintEvents_ = realtime.notifications().listen([this](const api::NotificationEvent& event) {
    if (host_.supportOnly() || event.kind != "share.biometric_allowed") return;
    if (const std::optional<std::string> phoneId = payloadDeviceId(event.payload)) fingerprintSwitched(*phoneId);
  });
}

ViewerSupportStore::~ViewerSupportStore() { dispose(); }

// The timer's callback captures this object, so it must not outlive it; the destructor comes
// through here too.
void ViewerSupportStore::dispose() { pictureWaitTimer_.cancel(); }

void ViewerSupportStore::tell(ViewerSupportChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(ViewerSupportChanged{topic});
}

// ---- Warming ahead -------------------------------------------------------------------------------------------------

void ViewerSupportStore::warmForOpen(bool api, std::optional<std::string> deviceId) {
  if (Host::underTest() || !scope_.signedIn() || host_.supportOnly() || scope_.disposed() || !service_.hasTokens()) {
    return;
  }
  const MonotonicTime now = scope_.clock().monotonicNow();
  if (api && (!lastApiWarm_ || now - *lastApiWarm_ >= kApiWarmEvery)) {
    // Noted before the task starts, so a warm-up that fails also uses up the interval. After one
    // at 100 s, a call at 115 s skips it and one at 120 s warms again.
    lastApiWarm_ = now;
    scope_.spawn("viewer", "warm the service connection", service_.warmConnection());
  }
  // The pointers lead into the host's own list. They hold because this function runs to its end
  // without suspending; do not carry them across a co_await.
  std::vector<const CloudPhone*> candidates;
  if (deviceId) {
    // A phone asked for by id is warmed whatever its status; the status filter below applies only
    // when none is named.
    if (const CloudPhone* phone = host_.deviceOrNull(*deviceId)) candidates.push_back(phone);
  } else {
    for (const CloudPhone& phone : host_.devices()) {
      if (phone.status == models::DeviceStatus::online || phone.status == models::DeviceStatus::reconnecting) {
        candidates.push_back(&phone);
      }
    }
  }
  std::set<std::string> hosts;
  for (const CloudPhone* phone : candidates) {
    std::optional<std::string> address = gatewayToWarm(*phone);
    if (!address) continue;
    std::optional<std::string> host = hostOf(*address);
    if (!host) continue;
    // The duplicate test comes before the limit, so phones on a host already warmed are passed
    // over without ending the loop. With phones on hosts A, A, B and C, A and B are warmed, the
    // second A is skipped and C stops the loop.
    if (hosts.count(*host)) continue;
    if (hosts.size() >= kWarmHosts) break;
    hosts.insert(*host);
    service_.streaming().sockets.prewarm(*address);
  }
}

// A remembered gateway whose address does not parse falls through to the region. There the first
// entry with the phone's region code and a probe address that has a host wins, and that address is
// returned unchanged.
std::optional<std::string> ViewerSupportStore::gatewayToWarm(const CloudPhone& phone) const {
  const auto& last = service_.streaming().gateways.lastGatewayFor;
  if (auto known = last.find(phone.id); known != last.end()) {
    if (std::optional<std::string> ping = pingAddressOf(known->second)) return ping;
  }
  for (const models::Region& region : host_.regions()) {
    if (region.code != phone.region.code || !region.probeUrl) continue;
    if (hostOf(*region.probeUrl)) return region.probeUrl;
  }
  return std::nullopt;
}

// ---- Early stream session of a viewer window -----------------------------------------------------------------------

void ViewerSupportStore::askSessionEarly(const std::string& deviceId) {
  Completer<api::ApiStreamSession> answer;
  // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
  // parameters live in its frame while captures would go with the lambda object when this function
  // returns. The service and the clock are references and must outlive the task.
  auto ask = [](ViewerService& service, std::string id, Completer<api::ApiStreamSession> answer,
                Clock& clock) -> Task<void> {
    const MonotonicTime started = clock.monotonicNow();
    std::exception_ptr failure;
    try {
      api::ApiStreamSession session = co_await service.askStreamSession(id);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicNow() - started);
      debugLog("viewer", "viewer[session]: early, answered in " + std::to_string(took.count()) + " ms");
      answer.complete(std::move(session));
      co_return;
    } catch (const std::exception& error) {
      debugLog("viewer", std::string("viewer[session]: early, refused (") + error.what() + ")");
      failure = std::current_exception();
    }
    // Passes the refusal on to whoever took the future, so an early request that failed is seen
    // there as an exception and not as an endless wait.
    answer.fail(failure);
  };
  // Stored before the task is spawned, so a viewer asking at once finds the session even though no
  // answer has come. The future must also be drawn from the completer before the next line moves
  // it away.
  earlySession_ = EarlySession{scope_.clock().monotonicNow(), deviceId, answer.future()};
  scope_.spawn("viewer", "early stream session", ask(service_, deviceId, std::move(answer), scope_.clock()));
}

std::optional<Future<api::ApiStreamSession>> ViewerSupportStore::takeEarlySession(const std::string& deviceId) {
  // A session asked for another phone stays where it is, for that phone's viewer to take.
  if (!earlySession_ || earlySession_->deviceId != deviceId) return std::nullopt;
  // Taken out and cleared first, so a session is handed over at most once; a second call gets
  // none.
  EarlySession early = std::move(*earlySession_);
  earlySession_.reset();
  // The age counts from the request, not from the answer, and exactly 30 s still passes. The
  // future returned may still be pending.
  if (scope_.clock().monotonicNow() - early.askedAt <= kEarlySessionLife) return early.session;
  // Too old to trust its ticket: the service still holds it open, so close it.
  scope_.spawn("viewer", "close a stale early session", closeWhenAnswered(service_, std::move(early.session)));
  return std::nullopt;
}

void ViewerSupportStore::dropEarlySession(const std::string& deviceId) {
  if (!earlySession_ || earlySession_->deviceId != deviceId) return;
  Future<api::ApiStreamSession> session = std::move(earlySession_->session);
  earlySession_.reset();
  scope_.spawn("viewer", "close a dropped early session", closeWhenAnswered(service_, std::move(session)));
}

// Static, with the future passed by value, so the closing does not depend on the store or on the
// entry it came from.
Task<void> ViewerSupportStore::closeWhenAnswered(ViewerService& service, Future<api::ApiStreamSession> session) {
  std::optional<std::string> id;
  try {
    // The session's id is known only from the answer, so even an unwanted session has to be
    // awaited before it can be closed.
    id = (co_await session).sessionId();
  } catch (const std::exception&) {
    co_return;  // nothing was opened
  }
  try {
    co_await service.closeStreamSession(*id);
  } catch (const api::ApiException&) {
    // the service ends unused sessions on its own
  }
}

// ---- Open viewers and the picture wait -----------------------------------------------------------------------------

void ViewerSupportStore::viewerOpen(bool open) {
  if (!open) {
    // The floor keeps an extra close from driving the count below zero, which would make the next
    // open viewer count as none.
    openViewers_ = std::max(0, openViewers_ - 1);
    // A closed viewer will show no picture, so closing releases the waiting loads as a first
    // picture does.
    viewerPictured();
    return;
  }
  ++openViewers_;
  // A viewer opened while a wait is running joins it: a new completer would strand the loads
  // already waiting on the old one.
  if (!pictureWait_) pictureWait_.emplace();
  pictureWaitTimer_ = scope_.clock().startTimer(kPictureWaitLimit, [this] { viewerPictured(); });
}

// Reached from the first picture, a closing viewer and the time limit alike, so it has to be
// harmless when no wait is left.
void ViewerSupportStore::viewerPictured() {
  pictureWaitTimer_.cancel();
  std::optional<Completer<void>> wait = std::move(pictureWait_);
  // A moved-from optional still holds a value; without this reset pictureWait() would go on
  // finding a wait. Clearing before completing also lets code woken by the completion see that
  // none is running.
  pictureWait_.reset();
  if (wait && !wait->isCompleted()) wait->complete();
}

Task<void> ViewerSupportStore::pictureWait() {
  if (!pictureWait_) co_return;
  // The future is kept in this coroutine's frame, since viewerPictured() clears the member while
  // the wait is suspended.
  Future<void> wait = pictureWait_->future();
  co_await wait;
}

// ---- Picture quality and stream settings ---------------------------------------------------------------------------

const std::map<std::string, StreamQualityChoice>& ViewerSupportStore::manualQuality() const {
  return local_.manualQuality;
}

StreamQualityChoice ViewerSupportStore::streamQualityMode(const std::string& deviceId) const {
  auto mode = local_.manualQuality.find(deviceId);
  return mode == local_.manualQuality.end() ? StreamQualityChoice::automatic : mode->second;
}

// The local choice is changed, announced and queued for saving before the phone is looked up, so
// it holds on this computer even if the phone is not listed or the service refuses the update.
// Automatic is stored as no entry, which is how streamQualityMode() reads it back.
Task<void> ViewerSupportStore::setStreamQualityMode(std::string deviceId, StreamQualityChoice choice) {
  if (choice == StreamQualityChoice::automatic) {
    local_.manualQuality.erase(deviceId);
  } else {
    local_.manualQuality[deviceId] = choice;
  }
  tell(ViewerSupportChanged::Topic::quality);
  saveQualityModes();
  const CloudPhone* listed = host_.deviceOrNull(deviceId);
  if (!listed) throw std::out_of_range("no phone " + deviceId + " in the list");
  const CloudPhone& phone = *listed;
  api::StreamSettingsChange change;
  if (choice == StreamQualityChoice::automatic) {
    // The phone carries no fixed quality, so there is nothing to clear and no request is sent.
    if (!phone.stream.quality || *phone.stream.quality == StreamQualityChoice::automatic) co_return;
    change.clearQuality = true;
  } else {
    change.quality = std::string(wireOf(choice));
  }
  co_await host_.updateDeviceStream(std::move(deviceId), std::move(change));
}

// Clears a fixed quality left on the phone while this computer is set to automatic. A manual
// choice made here stays in force, and phones shared by someone else are left as they are.
Task<void> ViewerSupportStore::releaseQualityCeiling(std::string deviceId) {
  if (streamQualityMode(deviceId) != StreamQualityChoice::automatic) co_return;
  const CloudPhone* phone = host_.deviceOrNull(deviceId);
  if (!phone || phone->sharedFrom) co_return;
  if (!phone->stream.quality || *phone->stream.quality == StreamQualityChoice::automatic) co_return;
  api::StreamSettingsChange change;
  change.clearQuality = true;
  co_await host_.updateDeviceStream(std::move(deviceId), std::move(change));
}

void ViewerSupportStore::saveQualityModes() {
  nlohmann::json modes = nlohmann::json::object();
  for (const auto& [id, choice] : local_.manualQuality) modes[id] = std::string(wireOf(choice));
  // The whole map is written each time, so removed entries vanish from the store as well. The
  // explicit none token keeps cancellation from cutting the save short.
  scope_.spawn("viewer", "picture quality choices", localStore_.write(std::string(kManualQualityKey), modes.dump()),
               CancellationToken::none());
}

// ---- Viewer tour and full screen -----------------------------------------------------------------------------------

bool ViewerSupportStore::viewerTourSeen() const {
  if (tourSeen_) return true;
  const auto& extras = preferences_.preferences().extras;
  auto mark = extras.find("viewer_tour");
  // Only a number of at least 1 counts as seen: 1 and 2 do, while 0, true and the text "1" do not.
  return mark != extras.end() && mark->is_number() && mark->get<double>() >= 1;
}

Task<void> ViewerSupportStore::markViewerTourSeen() {
  if (viewerTourSeen()) co_return;
  // Set before the event, so listeners asking viewerTourSeen() already get true, and before the
  // request, so a second call meanwhile returns at once.
  tourSeen_ = true;
  tell(ViewerSupportChanged::Topic::tour);
  try {
    std::function<void(models::Preferences&)> mark = [](models::Preferences& preferences) {
      preferences.extras["viewer_tour"] = 1;
    };
    co_await preferences_.updatePreferences(std::move(mark));
  } catch (const api::ApiException&) {
    // the mark holds for this run; the tour may show once more elsewhere
  }
}

void ViewerSupportStore::resetViewerTour() {
  // Either mark alone makes viewerTourSeen() true, so both must go before the event is sent.
  tourSeen_ = false;
  // Only the copy held here: a later load from the service brings the mark back.
  preferences_.changeLocally([](models::Preferences& preferences) { preferences.extras.erase("viewer_tour"); });
  tell(ViewerSupportChanged::Topic::tour);
}

bool ViewerSupportStore::fullscreenPhone() const { return local_.fullscreenPhone.value_or(false); }

Task<void> ViewerSupportStore::setFullscreenPhone(bool on) {
  // Takes effect and is announced before the write; if the write fails, the caller gets the error
  // but the setting stays for this run.
  local_.fullscreenPhone = on;
  tell(ViewerSupportChanged::Topic::fullscreen);
  co_await localStore_.write(std::string(kFullscreenKey), on ? "1" : "0");
}

// ---- Fingerprint ---------------------------------------------------------------------------------------------------

Task<api::ApiBiometricState> ViewerSupportStore::loadFingerprint(std::string deviceId) {
  try {
    co_return co_await service_.biometric(deviceId);
  } catch (const api::ApiException& error) {
    // These answers mean that fingerprint is not offered for the phone and become the unavailable
    // state; other errors, such as a 500, go on to the caller.
    if (!error.isBiometricUnavailable() && !error.isRouteMissing() && error.status() != 405) throw;
  }
  co_return api::ApiBiometricState::unavailable();
}

Task<void> ViewerSupportStore::enrollFingerprint(std::string deviceId) { co_await service_.enrollBiometric(deviceId); }

Task<bool> ViewerSupportStore::setFingerprintUnlock(std::string deviceId, bool on) {
  const AliveWatch alive = scope_.watch();
  const bool enabled = co_await service_.setBiometric(deviceId, on);
  // Goes by the service's answer rather than by the request. The watch is tested before any member
  // is touched, as the store may be gone after the await.
  if (enabled && alive) fingerprintSwitched(deviceId);
  co_return enabled;
}

Task<api::ApiBiometricLog> ViewerSupportStore::fingerprintLog(std::string deviceId, std::optional<std::string> before) {
  co_return co_await service_.biometricLog(std::move(deviceId), std::move(before));
}

Task<void> ViewerSupportStore::wakeForFingerprint(std::string deviceId) { co_await service_.biometricWake(deviceId); }

Task<void> ViewerSupportStore::confirmFingerprint(std::string deviceId, std::string promptId) {
  // A viewer window's state may go during the passkey's question: nothing of it is touched after that.
  const AliveWatch alive = scope_.watch();
  api::ApiBiometricChallenge challenge = co_await service_.biometricChallenge(deviceId, promptId);
  if (!alive) throw Cancelled();
  // This local pointer keeps the authenticator alive while its question is open, even if
  // setPasskeyAuthenticator() replaces the member meanwhile.
  std::shared_ptr<const api::PasskeyAuthenticator> passkeys = passkeys_;
  if (!passkeys) passkeys = host_.defaultPasskeys();
  const api::PasskeyAuthenticator& authenticator = *passkeys;
  nlohmann::json options = *challenge.options();
  nlohmann::json credential = co_await authenticator.getAssertion(std::move(options));
  // Stops before the signed answer is sent, so a window closed during the question unlocks
  // nothing.
  if (!alive) throw Cancelled();
  co_await service_.biometricTouch(deviceId, challenge.challengeId(), std::move(credential));
  // The touch has already been accepted here, so a vanished window only skips the local update and
  // does not turn success into a cancellation.
  if (alive) host_.unlocked(deviceId);
}

void ViewerSupportStore::fingerprintSwitched(const std::string& deviceId) {
  // A missing entry starts at 0, so the first switch gives 1. A rising count lets a viewer tell a
  // second switch from the one it already handled.
  ++fingerprintChanges_[deviceId];
  tell(ViewerSupportChanged::Topic::fingerprint);
}

}  // namespace zelvo
