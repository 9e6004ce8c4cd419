/*
 * Keeps one phone's standing fingerprint prompt and derives from it what the viewer shows. Gateway
 * events and service reads both end in take(), which opens, replaces or closes the prompt; read()
 * fetches the state and adopt() merges it. unlock() and confirm() act on that prompt, and two
 * timers carry a wake through to the PIN hint. connected() has to run before recheck() can report
 * a newly gained right, as it records the value to compare with. Coroutines test alive and
 * disposed_ after their waits, because the object may have gone meanwhile.
 */
#include "core/viewer/fingerprint_prompts.h"

#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/local_store.h"
#include "core/api/passkey_authenticator.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"

namespace zelvo::viewer {

// The tests run in order and the first match decides; an error that fits none keeps the service's
// own message.
std::string fingerprintErrorMessage(const api::ApiException& error) {
  if (error.isPasskeyRequired()) return "Add a passkey to your account first. Confirming uses it.";
  if (error.isPromptGone()) return "Your phone stopped asking.";
  if (error.isBiometricOff()) return "Fingerprint unlock is off for this phone.";
  if (error.isBiometricNotAllowed()) return "You can't confirm fingerprints on this phone.";
  if (error.isBiometricLocked()) return "Too many confirmations failed. Try again in 15 minutes.";
  if (error.isRateLimited()) return "Too many tries. Wait a moment and try again.";
  if (error.isInvalidCredentials()) return "That confirmation didn't work. Try again.";
  if (error.isBiometricUnavailable()) return "Your phone didn't take it. Try again.";
  if (error.code() == "device_offline") return "Your phone is off. Start it first.";
  if (error.code() == "no_screen_lock") {
    return "Set a PIN, pattern or password on your phone first. Android needs one before it adds a fingerprint.";
  }
  if (error.code() == "no_sensor") return "This phone has no fingerprint sensor right now.";
  if (error.isOwnerOnly()) return "Only the phone's owner can change this.";
  return error.message();
}

std::optional<std::string> passkeyProblemMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const api::PasskeyUnavailable&) {
    return "This device can't confirm with a passkey.";
  } catch (const api::PasskeyFailed& failed) {
    if (failed.noCredential()) return "No passkey for your account is on this device.";
    return "Confirmation failed: " + failed.message();
  } catch (...) {
    return std::nullopt;
  }
}

FingerprintPrompts::FingerprintPrompts(std::string deviceId, std::function<void()> onMayTouch, AppState& app,
                                       Clock& clock)
    : deviceId_(std::move(deviceId)), onMayTouch_(std::move(onMayTouch)), app_(app), clock_(clock) {
  // The count at the start is the baseline, so only later fingerprint changes lead to a recheck; a
  // phone without an entry counts as 0.
  auto count = app_.viewerSupport().fingerprintChanges().find(deviceId_);
  revision_ = count == app_.viewerSupport().fingerprintChanges().end() ? 0 : count->second;
  lockedHere_ = lockedNow();
  fingerprintWatch_ = app_.viewerSupport().changes().listen([this](const ViewerSupportChanged& change) {
    if (change.topic == ViewerSupportChanged::Topic::fingerprint) onAppState();
  });
  phonesWatch_ = app_.phones().changes().listen([this](const PhonesChanged& change) {
    if (change.concerns(deviceId_)) onAppState();
  });
}

FingerprintPrompts::~FingerprintPrompts() { dispose(); }

void FingerprintPrompts::dispose() {
  disposed_ = true;
  fingerprintWatch_.disconnect();
  phonesWatch_.disconnect();
  subscription_.disconnect();
  wakeTimer_.cancel();
  pinHintTimer_.cancel();
}

void FingerprintPrompts::changed() {
  if (!disposed_) notifyListeners();
}

bool FingerprintPrompts::lockedNow() const { return app_.phones().lockedDevices().count(deviceId_) > 0; }

std::optional<api::ApiBiometricPrompt> FingerprintPrompts::sheetPrompt() const {
  if (!prompt_ || prompt_->reason() == api::BiometricReason::lockscreen) return std::nullopt;
  if (asideIds_.count(prompt_->promptId())) return std::nullopt;
  return prompt_;
}

bool FingerprintPrompts::lockScreenAsking() const {
  return prompt_ && prompt_->reason() == api::BiometricReason::lockscreen;
}

// The PIN hint counts by itself, because wakeEnded() marks the phone unlocked at the moment it
// raises the hint, and the pill would otherwise vanish.
bool FingerprintPrompts::showsUnlock() const { return lockScreenAsking() || (mayTouch_ && lockedNow()) || pinHint_; }

void FingerprintPrompts::listenTo(EventStream<nlohmann::json>& stream) {
  subscription_.disconnect();
  if (disposed_) return;
  subscription_ = stream.listen([this](const nlohmann::json& event) { take(api::ApiBiometricPrompt(event)); });
}

Task<std::optional<api::ApiBiometricState>> FingerprintPrompts::read() {
  if (disposed_) co_return std::nullopt;
  auto alive = alive_.watch();
  try {
    api::ApiBiometricState state = co_await app_.viewerSupport().loadFingerprint(deviceId_);
    if (!alive || disposed_) co_return std::nullopt;
    co_return state;
  } catch (const api::ApiException&) {
    co_return std::nullopt;
  }
}

Task<void> FingerprintPrompts::connected() {
  auto alive = alive_.watch();
  // Compared after the wait: if taken_ went from 3 to 4, an event came in during the read and its
  // news about the prompt is kept over the fetched state.
  const int before = taken_;
  std::optional<api::ApiBiometricState> state = co_await read();
  if (!state || !alive) co_return;
  try {
    std::string key = offKey();
    std::optional<std::string> put = co_await app_.api().localStore().read(std::move(key));
    if (!alive) co_return;
    offHintPutAway_ = put == "1";
  } catch (const std::exception&) {
    // a store that cannot be read leaves the hint as it was
  }
  if (!alive || disposed_) co_return;
  ticketMayTouch_ = state->mayTouch();
  adopt(*state, taken_ != before);
}

Task<void> FingerprintPrompts::recheck() {
  auto alive = alive_.watch();
  const int before = taken_;
  std::optional<api::ApiBiometricState> state = co_await read();
  if (!state || !alive) co_return;
  adopt(*state, taken_ != before);
  // An empty ticketMayTouch_ doesn't equal false, so nothing is reported before connected() has
  // recorded a value. Setting it to true keeps a later recheck from reporting the same gain twice.
  if (ticketMayTouch_ == false && state->mayTouch()) {
    ticketMayTouch_ = true;
    if (onMayTouch_) onMayTouch_();
  }
}

void FingerprintPrompts::adopt(const api::ApiBiometricState& state, bool eventMeanwhile) {
  mayTouch_ = state.mayTouch();
  const models::CloudPhone* phone = app_.phones().deviceOrNull(deviceId_);
  offHintWanted_ = state.available() && !state.enabled() && phone && !phone->sharedFrom;
  if (!eventMeanwhile) {
    if (auto standing = state.prompt()) {
      take(*standing);
    } else if (prompt_) {
      // The service has no standing prompt any more, so a closing event is made up for the held
      // one; going through take() also clears the lock after a lock-screen prompt.
      take(api::ApiBiometricPrompt(nlohmann::json{{"prompt_id", prompt_->promptId()}, {"open", false}}));
    }
  }
  changed();
}

void FingerprintPrompts::take(const api::ApiBiometricPrompt& prompt) {
  if (disposed_) return;
  // Counted before any filtering, since a repeated event also shows that something arrived during
  // a read.
  ++taken_;
  if (prompt.open()) {
    // A repeat of the standing prompt changes nothing and leaves its error text in place.
    if (prompt_ && prompt_->promptId() == prompt.promptId()) return;
    prompt_ = prompt;
    mayTouch_ = true;
    endWake();
  } else {
    // A late close for prompt A must not remove prompt B that has since replaced it.
    if (!prompt_ || prompt_->promptId() != prompt.promptId()) return;
    const bool lockScreen = prompt_->reason() == api::BiometricReason::lockscreen;
    prompt_.reset();
    if (lockScreen) forgetLock();
  }
  error_.reset();
  changed();
}

void FingerprintPrompts::setAside(const std::string& id) {
  if (!asideIds_.insert(id).second) return;
  changed();
}

void FingerprintPrompts::endWake() {
  wakeTimer_.cancel();
  pinHintTimer_.cancel();
  waking_ = false;
  pinHint_ = false;
}

void FingerprintPrompts::forgetLock() {
  app_.phones().unlocked(deviceId_);
  lockedHere_ = false;
}

Task<void> FingerprintPrompts::unlock() {
  if (lockScreenAsking()) {
    co_await confirm();
    co_return;
  }
  if (waking_ || disposed_) co_return;
  // Clears a PIN hint and timers left from an earlier wake. It also sets waking_ to false, so it
  // has to come before the next line.
  endWake();
  waking_ = true;
  error_.reset();
  changed();
  auto alive = alive_.watch();
  try {
    co_await app_.viewerSupport().wakeForFingerprint(deviceId_);
  } catch (const api::ApiException& failure) {
    if (!alive || disposed_) co_return;
    waking_ = false;
    error_ = fingerprintErrorMessage(failure);
    changed();
    co_return;
  }
  if (!alive || disposed_) co_return;
  // The two seconds run from the end of the call, not from the tap. A prompt that opens in that
  // time cancels the timer through endWake().
  wakeTimer_ = clock_.startTimer(kWakeWait, [this] { wakeEnded(); });
}

// Without a lock-screen prompt by now, the phone is taken to want its PIN: the hint stands for 8
// s, then goes by its own timer.
void FingerprintPrompts::wakeEnded() {
  waking_ = false;
  if (!lockScreenAsking()) {
    pinHint_ = true;
    forgetLock();
    pinHintTimer_ = clock_.startTimer(kPinHintFor, [this] {
      pinHint_ = false;
      changed();
    });
  }
  changed();
}

Task<void> FingerprintPrompts::confirm() {
  if (!prompt_ || confirming_ || disposed_) co_return;
  confirming_ = true;
  error_.reset();
  changed();
  // Copied because prompt_ may be closed or replaced during the wait; only the prompt that was
  // confirmed is cleared afterwards.
  const std::string id = prompt_->promptId();
  auto alive = alive_.watch();
  auto clearIfStanding = [this, &id] {
    if (prompt_ && prompt_->promptId() == id) prompt_.reset();
  };
  std::exception_ptr other;
  try {
    co_await app_.viewerSupport().confirmFingerprint(deviceId_, id);
    if (alive && !disposed_) {
      clearIfStanding();
      endWake();
    }
  } catch (const api::ApiException& failure) {
    if (alive && !disposed_) {
      if (failure.isPromptGone()) {
        clearIfStanding();
      } else {
        error_ = fingerprintErrorMessage(failure);
      }
    }
  } catch (const api::PasskeyUnavailable&) {
    if (alive && !disposed_) error_ = passkeyProblemMessage(std::current_exception());
  } catch (const api::PasskeyFailed&) {
    if (alive && !disposed_) error_ = passkeyProblemMessage(std::current_exception());
  } catch (...) {
    // Held back until confirming_ is reset below; thrown at once, it would leave the flag set and
    // block further confirmations.
    other = std::current_exception();
  }
  if (alive && !disposed_) {
    confirming_ = false;
    changed();
  }
  if (other) std::rethrow_exception(other);
}

void FingerprintPrompts::putAwayOffHint() {
  if (offHintPutAway_ || disposed_) return;
  offHintPutAway_ = true;
  changed();
  // The lambda captures nothing and takes the write as a parameter, so its coroutine needs neither
  // the lambda nor this object, and the spawn goes without the alive token.
  auto keep = [](Task<void> write) -> Task<void> {
    try {
      co_await std::move(write);
    } catch (const std::exception&) {
      // the hint stays away for this viewing
    }
  };
  spawn("viewer", "fingerprint hint", keep(app_.api().localStore().write(offKey(), "1")));
}

void FingerprintPrompts::onAppState() {
  if (disposed_) return;
  auto count = app_.viewerSupport().fingerprintChanges().find(deviceId_);
  const int revision = count == app_.viewerSupport().fingerprintChanges().end() ? 0 : count->second;
  // Both watches lead here, so the count is compared: a change of the phone alone doesn't cause a
  // read of the service.
  if (revision != revision_) {
    revision_ = revision;
    spawn("viewer", "fingerprint recheck", recheck(), alive_.token());
  }
  const bool locked = lockedNow();
  if (locked != lockedHere_) {
    lockedHere_ = locked;
    changed();
  }
}

}  // namespace zelvo::viewer
