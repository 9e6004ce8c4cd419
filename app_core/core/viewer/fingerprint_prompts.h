#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/api/dto/biometric_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/listenable.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
namespace api {
class ApiException;
}
}  // namespace zelvo

namespace zelvo::viewer {

// The words for a refused fingerprint call, by the service's code.
std::string fingerprintErrorMessage(const api::ApiException& error);
// The words for a failed passkey step; none for any other failure.
std::optional<std::string> passkeyProblemMessage(const std::exception_ptr& error);

// Follows the fingerprint requests of one phone while it is viewed: the standing prompt (from the gateway's events
// and the service's state), waking the phone for its lock screen, confirming through this computer's passkeys, the
// hint that fingerprint unlock is off, and the moment this account gains the right to answer.
class FingerprintPrompts : public Listenable {
 public:
  static constexpr std::chrono::seconds kWakeWait{2};
  static constexpr std::chrono::seconds kPinHintFor{8};
  static constexpr const char* kPinHintText = "Enter your PIN on the phone. Android asks for it after a restart.";

  FingerprintPrompts(std::string deviceId, std::function<void()> onMayTouch, AppState& app, Clock& clock);
  ~FingerprintPrompts();

  // Takes every prompt event of `stream` (the gateway link's), in place of the previous link's.
  void listenTo(EventStream<nlohmann::json>& stream);
  // The gateway link opened (or a resumed link is back).
  [[nodiscard]] Task<void> connected();
  // The app came back to the foreground, or fingerprint unlock changed for the phone.
  [[nodiscard]] Task<void> recheck();
  void take(const api::ApiBiometricPrompt& prompt);
  void setAside(const std::string& id);
  // The unlock pill: confirms a standing lock-screen prompt, else wakes the phone for one.
  [[nodiscard]] Task<void> unlock();
  [[nodiscard]] Task<void> confirm();
  void putAwayOffHint();
  void dispose();

  const std::optional<api::ApiBiometricPrompt>& prompt() const { return prompt_; }
  // The prompt that wants the sheet: not a lock-screen one, and not set aside.
  std::optional<api::ApiBiometricPrompt> sheetPrompt() const;
  bool lockScreenAsking() const;
  bool showsUnlock() const;
  bool mayTouch() const { return mayTouch_; }
  std::optional<bool> ticketMayTouch() const { return ticketMayTouch_; }
  int taken() const { return taken_; }
  bool confirming() const { return confirming_; }
  bool waking() const { return waking_; }
  bool pinHint() const { return pinHint_; }
  const std::optional<std::string>& error() const { return error_; }
  bool offHintWanted() const { return offHintWanted_; }
  bool offHintPutAway() const { return offHintPutAway_; }
  // The off hint shows: wanted, not put away, and the unlock pill is not up.
  bool showsOffHint() const { return !showsUnlock() && offHintWanted_ && !offHintPutAway_; }
  const std::set<std::string>& asideIds() const { return asideIds_; }
  const std::string& deviceId() const { return deviceId_; }
  std::string offKey() const { return "fingerprint_off_hint_" + deviceId_; }

 private:
  Task<std::optional<api::ApiBiometricState>> read();
  void adopt(const api::ApiBiometricState& state, bool eventMeanwhile);
  // A fingerprint switch or a lock of the phone may have changed what shows.
  void onAppState();
  void endWake();
  void forgetLock();
  void wakeEnded();
  void changed();
  bool lockedNow() const;

  std::string deviceId_;
  std::function<void()> onMayTouch_;
  AppState& app_;
  Clock& clock_;
  std::optional<api::ApiBiometricPrompt> prompt_;
  std::set<std::string> asideIds_;
  bool mayTouch_ = false;
  std::optional<bool> ticketMayTouch_;
  int taken_ = 0;
  bool confirming_ = false;
  bool waking_ = false;
  bool pinHint_ = false;
  std::optional<std::string> error_;
  bool offHintWanted_ = false;
  bool offHintPutAway_ = false;
  int revision_ = 0;
  bool lockedHere_ = false;
  Timer wakeTimer_;
  Timer pinHintTimer_;
  ScopedConnection subscription_;
  ScopedConnection fingerprintWatch_;
  ScopedConnection phonesWatch_;
  bool disposed_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
