#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/api/gateway/gateway_records.h"
#include "core/input/typing_bridge.h"
#include "core/util/clock.h"

namespace zelvo::viewer {

// What the phone's keyboard side needs of its viewer.
struct PhoneKeyboardHost {
  // The current attempt has a gateway link; its count of viewers when told.
  std::function<bool()> linked;
  std::function<std::optional<int>()> viewerCount;
  // Gateway requests: "keyboard_sync", "keyboard_inset" (the fraction), "ime_dismiss".
  std::function<void()> askSync;
  std::function<void(double fraction)> setInset;
  std::function<void()> dismissIme;
  // The viewer is shown; the stream is negotiated.
  std::function<bool()> shown;
  std::function<bool()> negotiated;
  std::function<void(const std::string& text)> sendText;
  std::function<void(const std::string& key)> sendKey;
  // A typed text with line breaks, offered whole; true when it went in one message.
  std::function<bool(const std::string& text)> sendWholePaste;
  // The first characters the phone could not take in this viewer's life.
  std::function<void(const std::string& toast)> toast;
  std::function<void()> changed;
};

// The phone's keyboard as this viewer keeps it: the typing bridge behind the hidden keyboard field, keyboard sync
// (plain text only until the gateway answers it), the phone keyboard's state, the keyboard inset and putting the
// phone's keyboard away. Main thread only; no GTK.
class PhoneKeyboard {
 public:
  static constexpr std::chrono::milliseconds kViewersWait{1500};
  static constexpr double kInsetStep = 0.01;
  static constexpr double kViewInsetMoving = 0.5;
  static constexpr std::string_view kDroppedToast =
      "The phone only accepts plain text; emoji and accents were left out";

  explicit PhoneKeyboard(PhoneKeyboardHost host, Clock& clock);
  PhoneKeyboard(const PhoneKeyboard&) = delete;
  PhoneKeyboard& operator=(const PhoneKeyboard&) = delete;

  // The keyboard field's value changed; true when the bridge was reset and the field must go back to `fresh`.
  bool edit(const input::FieldValue& value);
  input::TypingBridge& typing() { return typing_; }

  // A new gateway link of an attempt, or a session resumed on a new socket: keyboard sync is asked again.
  void askSync();
  void syncAnswered(bool enabled);
  // The gateway did not know a message type ("" when it did not say which).
  void unsupported(const std::string& type);
  void imeChanged(const api::ImeState& state);
  // Held with a message: the phone's keyboard is no longer known.
  void forgetIme();
  // The media of an attempt is negotiated; `viewerCount` when the link already knows it.
  void negotiated(std::optional<int> viewerCount);
  void viewersTold();
  // The fraction of the picture's height a host on-screen keyboard covers; false when nothing was sent.
  bool syncInset(double fraction, bool animating = false);
  // The bottom view inset now; true when it moved more than half a pixel since the last look.
  bool keyboardAnimating(double viewInset);
  // The viewer closes: a band it set on an unshared phone is taken back.
  void closing();
  // Back or Escape while the field holds the focus: the phone's keyboard goes away too.
  void putAway();

  const std::optional<api::ImeState>& ime() const { return ime_; }
  bool synced() const { return synced_; }
  bool syncWanted() const { return syncWanted_; }
  bool putAwayAsked() const { return putAway_; }
  bool viewersKnown() const { return viewersKnown_; }
  std::optional<double> insetSent() const { return insetSent_; }
  // More than one viewer; a count not yet told counts as one.
  bool shared() const;

 private:
  void dropped(const std::string& text);

  PhoneKeyboardHost host_;
  Clock& clock_;
  input::TypingBridge typing_;
  std::optional<api::ImeState> ime_;
  bool syncWanted_ = true;
  bool synced_ = false;
  bool putAway_ = false;
  bool droppedWarned_ = false;
  bool viewersKnown_ = false;
  std::optional<double> insetSent_;
  double lastViewInset_ = 0;
  Timer viewersTimer_;
};

}  // namespace zelvo::viewer
