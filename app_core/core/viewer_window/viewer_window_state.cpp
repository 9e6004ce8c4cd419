/*
 * Boots a viewer window from a hand-off received over the link to a phone on show, or to an error
 * text. start() spawns _boot(), which waits for the hand-off, builds a service client on a
 * borrowed token, puts an app state on top of it and shows the phone, early if the hand-off
 * describes it, otherwise once the account has loaded. The view reads phoneId_ and error_ after
 * each rebuild, and at most one of them is set. Exceptions other than cancellation end in the tail
 * of _boot(), which reports them over the link.
 */
#include "core/viewer_window/viewer_window_state.h"

#include <exception>
#include <stdexcept>

#include "core/api/api_config.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/token_store.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/desktop/window_channel.h"
#include "core/util/async/cancellation.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

// The only addresses a borrowed token may travel to: the same rule as the configured API origin.
bool tokenMayGoTo(const std::string& url) { return api::ApiConfig::secureOrLoopback(url, "https", "http"); }

// A gateway warm-up reaches only what a gateway link itself may reach.
bool mayWarm(const std::string& url) {
  return api::ApiConfig::secureOrLoopback(url, "wss", "ws") || api::ApiConfig::secureOrLoopback(url, "https", "http");
}

}  // namespace

ViewerWindowState::ViewerWindowState(ViewerLink& link, bool standby, ViewerWindowView view, Clock& clock,
                                     std::optional<api::LocalStore> localStore)
    : link_(link), standby_(standby), view_(std::move(view)), clock_(&clock), localStore_(std::move(localStore)) {}

ViewerWindowState::~ViewerWindowState() {
  // The hook captures this object, so it is taken back first. The app state was built on the
  // client and goes while the client still exists.
  if (api_) api_->streaming().gateways.onPreconnectRefused = nullptr;
  themes_ = {};
  focuses_ = {};
  if (state_) state_->dispose();
  state_.reset();
}

void ViewerWindowState::start() {
  // Listening begins before the hand-off arrives, so a theme change during a long standby wait
  // still reaches the view.
  themes_ = link_.themes().listen([this](const std::string& theme) {
    if (view_.applyTheme) view_.applyTheme(theme);
  });
  spawn("viewer window", "boot", _boot(), alive_.token());
}

void ViewerWindowState::step(const std::string& text) { debugLog("viewer boot", text); }

void ViewerWindowState::rebuildWithError(const char* message) {
  phoneId_.reset();
  error_ = message;
  if (view_.rebuild) view_.rebuild();
}

void ViewerWindowState::_show(const std::string& phoneId) {
  // Both fields are settled before the rebuild because the view reads them from there. "ready" is
  // sent only after the view has been told.
  phoneId_ = phoneId;
  error_.reset();
  if (view_.rebuild) view_.rebuild();
  const models::CloudPhone* phone = state_ ? state_->phones().deviceOrNull(phoneId) : nullptr;
  step("showing " + (phone ? phone->name : phoneId));
  nlohmann::ordered_json ready;
  ready["type"] = "ready";
  link_.send(ready);
  spawn("viewer window", "activate", WindowChannel::activate());
}

Task<void> ViewerWindowState::_boot() {
  const AliveWatch alive = alive_.watch();
  bool shown = false;
  std::optional<std::string> failure;
  try {
    step(standby_ ? "out of sight, waiting for a phone" : "waiting for the handoff");
    ViewerHandoff handoff;
    // A standby window may wait for a phone without limit; one opened for a phone gives up after
    // kHandoffLimit.
    if (standby_) {
      handoff = co_await link_.handoff();
    } else {
      try {
        Task<ViewerHandoff> arrival = awaitFuture(link_.handoff());
        handoff = co_await withTimeout(kHandoffLimit, std::move(arrival), *clock_);
      } catch (const Cancelled& cancelled) {
        // A timeout also arrives as Cancelled. Only that one becomes a boot failure; a real
        // cancellation must travel on to the outer handler, which shows no error.
        if (!cancelled.timedOut()) throw;
        throw std::runtime_error("no handoff within 15 s");
      }
    }
    // Kept outside the try block's locals because the failure tail needs the device id and the
    // early-session flag.
    handoff_ = handoff;
    step("handoff for " + handoff.deviceId + " via " + handoff.baseUrl);
    if (handoff.title && view_.name) view_.name(*handoff.title);
    // An empty address means the client's default and passes. A refusal is thrown only after the
    // title, theme and show steps, so a standby window is asked to show before its error appears.
    const bool addressAllowed = handoff.baseUrl.empty() || tokenMayGoTo(handoff.baseUrl);
    if (handoff.theme && view_.applyTheme) view_.applyTheme(*handoff.theme);
    if (handoff.cascade > 0) spawn("viewer window", "cascade", WindowChannel::cascade(handoff.cascade));
    if (standby_) spawn("viewer window", "show", WindowChannel::show());
    focuses_ = link_.focuses().listen([] { spawn("viewer window", "activate", WindowChannel::activate()); });
    warmUrl_ = handoff.warmUrl;

    // The main window would never send its token to such an address; neither does this window.
    if (!addressAllowed) throw std::runtime_error("the handoff's service address is not allowed");
    api::CloudPhoneApi::Options options;
    options.tokens = std::make_unique<api::InMemoryTokenStore>();
    if (!handoff.baseUrl.empty()) options.baseUrl = handoff.baseUrl;
    options.clock = clock_;
    options.localStore = localStore_;
    api_ = std::make_unique<api::CloudPhoneApi>(std::move(options));
    api::StreamingMemory& streaming = api_->streaming();
    streaming.gateways.noPreconnect.insert(handoff.noPreconnect.begin(), handoff.noPreconnect.end());
    // Refused gateways travel both ways: the hand-off brings those already known, and this hook
    // reports new ones over the link.
    streaming.gateways.onPreconnectRefused = [this](const std::string& gateway) {
      nlohmann::ordered_json message;
      message["type"] = "no_preconnect";
      message["gateway"] = gateway;
      link_.send(message);
    };
    if (!handoff.iceServers.empty()) streaming.iceServers.seed(nlohmann::json(handoff.iceServers));
    // The source of further tokens is in place before the session is adopted and loadIdentity()
    // runs.
    api_->setBorrowedToken([this] { return link_.requestToken(); });
    step("adopting the borrowed session");
    api_->adoptBorrowedSession(handoff.accessToken);
    co_await api_->loadIdentity();

    state_ = std::make_unique<AppState>(*api_, *clock_);
    state_->beginSession(std::nullopt);
    // Asked before the account loads; the paths that end without the phone call dropEarlySession()
    // for the same id.
    if (handoff.earlySession) state_->viewerSupport().askSessionEarly(handoff.deviceId);
    bool seeded = false;
    if (handoff.phone) {
      const auto id = handoff.phone->find("id");
      // A description counts only for the phone handed over: with deviceId "a" and a described id
      // "b", seeded stays false and the phone waits for the account. The type check comes first
      // because get<std::string>() throws on a non-string.
      if (id != handoff.phone->end() && id->is_string() && id->get<std::string>() == handoff.deviceId) {
        seeded = state_->phones().seedViewerPhone(*handoff.phone);
      }
    }
    if (seeded) {
      co_await state_->phones().loadLastScreen(handoff.deviceId);
      if (!alive) co_return;
      _show(handoff.deviceId);
      shown = true;
    } else if (handoff.warmUrl && mayWarm(*handoff.warmUrl)) {
      api_->streaming().sockets.prewarm(*handoff.warmUrl);
    }
    step("loading the account");
    co_await state_->bootstrapForViewer(seeded);
    if (!seeded) co_await state_->phones().loadLastScreen(handoff.deviceId);
    step("account loaded");
    if (!alive) co_return;
    // A seeded phone already on show is checked too, since the loaded account may no longer have
    // it. This ending completes the boot without sending "failed".
    if (!state_->phones().deviceOrNull(handoff.deviceId)) {
      state_->viewerSupport().dropEarlySession(handoff.deviceId);
      rebuildWithError(kPhoneGone);
      booted_.complete();
      co_return;
    }
    if (!seeded) _show(handoff.deviceId);
    booted_.complete();
    co_return;
  } catch (const Cancelled&) {
    throw;  // the view went away
  } catch (const std::exception& error) {
    // The text is copied out because a coroutine cannot co_await inside a catch handler, and the
    // tail below may pause.
    failure = error.what();
  }

  debugLog("viewer window", "boot failed: " + *failure);
  if (handoff_ && state_) state_->viewerSupport().dropEarlySession(handoff_->deviceId);
  if (shown) rebuildWithError(kCouldNotReach);
  // A failure after the phone was shown, or with an early session requested, waits 500 ms before
  // "failed" goes out; otherwise it goes at once.
  if (shown || (handoff_ && handoff_->earlySession)) co_await sleepFor(kFailedPause, *clock_);
  nlohmann::ordered_json failed;
  failed["type"] = "failed";
  failed["reason"] = "could not reach your account";
  link_.send(failed);
  if (!alive) co_return;
  rebuildWithError(kCouldNotReach);
  booted_.complete();
}

}  // namespace zelvo
