// The app state's share of opening a phone: warming connections ahead, the early stream session of a viewer window,
// the seeded phone, the picture wait that holds background loads back, picture quality and stream settings, the
// viewer tour, full screen and the phone fingerprint actions.
#include <gio/gio.h>

#include <set>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/local_store.h"
#include "core/api/socket_prewarm.h"
#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/platform/host.h"
#include "core/platform/web_address.h"
#include "core/state/app_state.h"
#include "core/state/viewer_setting_keys.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/debug_log.h"
#include "core/util/gptr.h"

namespace zelvo {

using models::CloudPhone;

namespace {

constexpr auto kApiWarmEvery = std::chrono::seconds(20);
constexpr auto kEarlySessionLife = std::chrono::seconds(30);
constexpr auto kPictureWaitLimit = std::chrono::seconds(8);
constexpr std::size_t kWarmHosts = 2;

// `address` with its path replaced by "/ping" (a secure WebSocket address becomes https); none unless it parses
// with a host.
std::optional<std::string> pingAddressOf(const std::string& address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed) return std::nullopt;
  if (parsed->isSocket()) parsed = parsed->withScheme(parsed->isSecure() ? "https" : "http");
  return parsed->withPath("/ping").text();
}

std::optional<std::string> hostOf(const std::string& address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed) return std::nullopt;
  return parsed->hostAsWritten();
}

}  // namespace

// ---- Warming ahead -------------------------------------------------------------------------------------------------

void AppState::warmForOpen(bool api, std::optional<std::string> deviceId) {
  if (Host::underTest() || !scope_.signedIn() || supportOnly() || scope_.disposed() || !api_->currentTokens()) return;
  const MonotonicTime now = appClock().monotonicNow();
  if (api && (!lastApiWarm_ || now - *lastApiWarm_ >= kApiWarmEvery)) {
    lastApiWarm_ = now;
    spawn("viewer", "warm the service connection", api_->warmConnection(), scope_.token());
  }
  std::vector<const CloudPhone*> candidates;
  if (deviceId) {
    if (const CloudPhone* phone = phones_.deviceOrNull(*deviceId)) candidates.push_back(phone);
  } else {
    for (const CloudPhone& phone : phones_.devices()) {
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
    if (hosts.count(*host)) continue;
    if (hosts.size() >= kWarmHosts) break;
    hosts.insert(*host);
    api::prewarmSocket(*address);
  }
}

std::optional<std::string> AppState::gatewayToWarm(const CloudPhone& phone) const {
  const auto& last = api::GatewayConnection::lastGatewayFor();
  if (auto known = last.find(phone.id); known != last.end()) {
    if (std::optional<std::string> ping = pingAddressOf(known->second)) return ping;
  }
  for (const models::Region& region : catalogue_.regions()) {
    if (region.code != phone.region.code || !region.probeUrl) continue;
    if (hostOf(*region.probeUrl)) return region.probeUrl;
  }
  return std::nullopt;
}

// ---- Early stream session of a viewer window -----------------------------------------------------------------------

void AppState::askSessionEarly(const std::string& deviceId) {
  Completer<api::ApiStreamSession> answer;
  auto ask = [](api::CloudPhoneApi& api, std::string id, Completer<api::ApiStreamSession> answer) -> Task<void> {
    const MonotonicTime started = appClock().monotonicNow();
    std::exception_ptr failure;
    try {
      api::ApiStreamSession session = co_await api::StreamTicketKeeper::ask(api, id);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().monotonicNow() - started);
      debugLog("viewer", "viewer[session]: early, answered in " + std::to_string(took.count()) + " ms");
      answer.complete(std::move(session));
      co_return;
    } catch (const std::exception& error) {
      debugLog("viewer", std::string("viewer[session]: early, refused (") + error.what() + ")");
      failure = std::current_exception();
    }
    answer.fail(failure);
  };
  earlySession_ = EarlySession{appClock().monotonicNow(), deviceId, answer.future()};
  spawn("viewer", "early stream session", ask(*api_, deviceId, std::move(answer)), scope_.token());
}

std::optional<Future<api::ApiStreamSession>> AppState::takeEarlySession(const std::string& deviceId) {
  if (!earlySession_ || earlySession_->deviceId != deviceId) return std::nullopt;
  EarlySession early = std::move(*earlySession_);
  earlySession_.reset();
  if (appClock().monotonicNow() - early.askedAt <= kEarlySessionLife) return early.session;
  // Too old to trust its ticket: the service still holds it open, so close it.
  spawn("viewer", "close a stale early session", closeWhenAnswered(*api_, std::move(early.session)),
        scope_.token());
  return std::nullopt;
}

void AppState::dropEarlySession(const std::string& deviceId) {
  if (!earlySession_ || earlySession_->deviceId != deviceId) return;
  Future<api::ApiStreamSession> session = std::move(earlySession_->session);
  earlySession_.reset();
  spawn("viewer", "close a dropped early session", closeWhenAnswered(*api_, std::move(session)), scope_.token());
}

Task<void> AppState::closeWhenAnswered(api::CloudPhoneApi& api, Future<api::ApiStreamSession> session) {
  std::optional<std::string> id;
  try {
    id = (co_await session).sessionId();
  } catch (const std::exception&) {
    co_return;  // nothing was opened
  }
  try {
    co_await api.closeStreamSession(*id);
  } catch (const api::ApiException&) {
    // the service ends unused sessions on its own
  }
}

// ---- Viewer window start -------------------------------------------------------------------------------------------

Task<void> AppState::bootstrapForViewer(bool seeded) {
  // The viewer window borrows the main window's session.
  scope_.begin();
  if (seeded) {
    // The seeded phone shows already; its plan and region wait for the catalogue.
    (void)preferences_.ensurePreferences();
    co_await catalogue_.loadCatalog();
    co_await phones_.loadDevicesWhole();
  } else {
    Future<void> catalogue = started("viewer", catalogue_.loadCatalog(), scope_.token());
    co_await phones_.loadDevicesWhole();
    co_await catalogue;
    (void)preferences_.ensurePreferences();
  }
  notify(SessionChanged::Topic::viewer);
}

// ---- Open viewers and the picture wait -----------------------------------------------------------------------------

void AppState::viewerOpen(bool open) {
  if (!open) {
    openViewers_ = std::max(0, openViewers_ - 1);
    viewerPictured();
    return;
  }
  ++openViewers_;
  if (!pictureWait_) pictureWait_.emplace();
  pictureWaitTimer_ = appClock().startTimer(kPictureWaitLimit, [this] { viewerPictured(); });
}

void AppState::viewerPictured() {
  pictureWaitTimer_.cancel();
  std::optional<Completer<void>> wait = std::move(pictureWait_);
  pictureWait_.reset();
  if (wait && !wait->isCompleted()) wait->complete();
}

Task<void> AppState::pictureWait() {
  if (!pictureWait_) co_return;
  Future<void> wait = pictureWait_->future();
  co_await wait;
}

// ---- Picture quality and stream settings ---------------------------------------------------------------------------

StreamQualityChoice AppState::streamQualityMode(const std::string& deviceId) const {
  auto mode = local_.manualQuality.find(deviceId);
  return mode == local_.manualQuality.end() ? StreamQualityChoice::automatic : mode->second;
}

Task<void> AppState::setStreamQualityMode(std::string deviceId, StreamQualityChoice choice) {
  if (choice == StreamQualityChoice::automatic) {
    local_.manualQuality.erase(deviceId);
  } else {
    local_.manualQuality[deviceId] = choice;
  }
  notify(SessionChanged::Topic::viewer);
  saveQualityModes();
  const CloudPhone& phone = phones_.device(deviceId);
  api::StreamSettingsChange change;
  if (choice == StreamQualityChoice::automatic) {
    if (!phone.stream.quality || *phone.stream.quality == StreamQualityChoice::automatic) co_return;
    change.clearQuality = true;
  } else {
    change.quality = std::string(wireOf(choice));
  }
  co_await phones_.updateDeviceStream(std::move(deviceId), std::move(change));
}

Task<void> AppState::releaseQualityCeiling(std::string deviceId) {
  if (streamQualityMode(deviceId) != StreamQualityChoice::automatic) co_return;
  const CloudPhone* phone = phones_.deviceOrNull(deviceId);
  if (!phone || phone->sharedFrom) co_return;
  if (!phone->stream.quality || *phone->stream.quality == StreamQualityChoice::automatic) co_return;
  api::StreamSettingsChange change;
  change.clearQuality = true;
  co_await phones_.updateDeviceStream(std::move(deviceId), std::move(change));
}

void AppState::saveQualityModes() {
  nlohmann::json modes = nlohmann::json::object();
  for (const auto& [id, choice] : local_.manualQuality) modes[id] = std::string(wireOf(choice));
  auto save = [](std::string text) -> Task<void> {
    co_await api::LocalStore::write(std::string(kManualQualityKey), std::move(text));
  };
  spawn("viewer", "picture quality choices", save(modes.dump()));
}

// ---- Viewer tour and full screen -----------------------------------------------------------------------------------

bool AppState::viewerTourSeen() const {
  if (tourSeen_) return true;
  const auto& extras = preferences_.preferences().extras;
  auto mark = extras.find("viewer_tour");
  return mark != extras.end() && mark->is_number() && mark->get<double>() >= 1;
}

Task<void> AppState::markViewerTourSeen() {
  if (viewerTourSeen()) co_return;
  tourSeen_ = true;
  notify(SessionChanged::Topic::viewer);
  try {
    std::function<void(models::Preferences&)> mark = [](models::Preferences& preferences) {
      preferences.extras["viewer_tour"] = 1;
    };
    co_await preferences_.updatePreferences(std::move(mark));
  } catch (const api::ApiException&) {
    // the mark holds for this run; the tour may show once more elsewhere
  }
}

void AppState::resetViewerTour() {
  tourSeen_ = false;
  // Only the copy held here: a later load from the service brings the mark back.
  preferences_.changeLocally([](models::Preferences& preferences) { preferences.extras.erase("viewer_tour"); });
  notify(SessionChanged::Topic::viewer);
}

Task<void> AppState::setFullscreenPhone(bool on) {
  local_.fullscreenPhone = on;
  notify(SessionChanged::Topic::viewer);
  co_await api::LocalStore::write(std::string(kFullscreenKey), on ? "1" : "0");
}

// ---- Fingerprint ---------------------------------------------------------------------------------------------------

Task<api::ApiBiometricState> AppState::loadFingerprint(std::string deviceId) {
  try {
    co_return co_await api_->biometric(deviceId);
  } catch (const api::ApiException& error) {
    if (!error.isBiometricUnavailable() && !error.isRouteMissing() && error.status() != 405) throw;
  }
  co_return api::ApiBiometricState::unavailable();
}

Task<void> AppState::enrollFingerprint(std::string deviceId) { co_await api_->enrollBiometric(deviceId); }

Task<bool> AppState::setFingerprintUnlock(std::string deviceId, bool on) {
  const AliveWatch alive = scope_.watch();
  const bool enabled = co_await api_->setBiometric(deviceId, on);
  if (enabled && alive) {
    ++fingerprintChanges_[deviceId];
    notify(SessionChanged::Topic::viewer);
  }
  co_return enabled;
}

Task<api::ApiBiometricLog> AppState::fingerprintLog(std::string deviceId, std::optional<std::string> before) {
  co_return co_await api_->biometricLog(std::move(deviceId), std::move(before));
}

Task<void> AppState::wakeForFingerprint(std::string deviceId) { co_await api_->biometricWake(deviceId); }

Task<void> AppState::confirmFingerprint(std::string deviceId, std::string promptId) {
  // A viewer window's state may go during the passkey's question: nothing of it is touched after that.
  const AliveWatch alive = scope_.watch();
  api::ApiBiometricChallenge challenge = co_await api_->biometricChallenge(deviceId, promptId);
  if (!alive) throw Cancelled();
  std::shared_ptr<const api::PasskeyAuthenticator> passkeys = passkeys_;
  if (!passkeys) passkeys = AccountStore::defaultPasskeyAuthenticator(account_.accountEmail());
  const api::PasskeyAuthenticator& authenticator = *passkeys;
  nlohmann::json options = *challenge.options();
  nlohmann::json credential = co_await authenticator.getAssertion(std::move(options));
  if (!alive) throw Cancelled();
  co_await api_->biometricTouch(deviceId, challenge.challengeId(), std::move(credential));
  if (alive) phones_.unlocked(deviceId);
}

}  // namespace zelvo
