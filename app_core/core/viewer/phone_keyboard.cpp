/*
 * Carries typed text to the host and keeps the phone's keyboard state, the sync answer and the
 * inset band. What the typing bridge produces leaves through the host callbacks set up in the
 * constructor. The inset waits for the count of viewers: negotiated() forgets the last fraction
 * sent and, without a count, starts a timer. Then viewersTold() or that timer, whichever comes
 * first, opens the way and offers a first zero to syncInset().
 */
#include "core/viewer/phone_keyboard.h"

#include <algorithm>
#include <cmath>

#include "core/util/debug_log.h"

namespace zelvo::viewer {

PhoneKeyboard::PhoneKeyboard(PhoneKeyboardHost host, Clock& clock) : host_(std::move(host)), clock_(clock) {
  typing_.onText = [this](const std::string& text) { host_.sendText(text); };
  typing_.onKey = [this](const std::string& key) { host_.sendKey(key); };
  typing_.onDropped = [this](const std::string& text) { dropped(text); };
  typing_.onWholePaste = [this](const std::string& text) { return host_.sendWholePaste(text); };
}

bool PhoneKeyboard::edit(const input::FieldValue& value) {
  typing_.edit(value);
  if (!typing_.needsReset()) return false;
  typing_.reset();
  return true;
}

void PhoneKeyboard::dropped(const std::string& text) {
  debugLog("viewer[input]", "left out " + std::to_string(input::toCodePoints(text).size()) + " characters");
  // A drop while the viewer is hidden leaves the flag unset, so the single toast is still there
  // for a later drop.
  if (droppedWarned_ || !host_.shown()) return;
  droppedWarned_ = true;
  host_.toast(std::string(kDroppedToast));
}

void PhoneKeyboard::askSync() {
  if (syncWanted_ && host_.linked()) host_.askSync();
}

void PhoneKeyboard::syncAnswered(bool enabled) {
  synced_ = enabled;
  typing_.plainOnly = false;
  host_.changed();
}

void PhoneKeyboard::unsupported(const std::string& type) {
  // An unnamed type counts as keyboard sync, so sync is given up in that case too.
  if (!type.empty() && type != "keyboard_sync") return;
  syncWanted_ = false;
  synced_ = false;
  ime_.reset();
  host_.changed();
}

void PhoneKeyboard::imeChanged(const api::ImeState& state) {
  if (!host_.shown()) return;
  ime_ = state;
  host_.changed();
}

void PhoneKeyboard::forgetIme() { ime_.reset(); }

void PhoneKeyboard::negotiated(std::optional<int> viewerCount) {
  insetSent_.reset();
  viewersKnown_ = viewerCount.has_value();
  viewersTimer_.cancel();
  if (viewersKnown_) return;
  viewersTimer_ = clock_.startTimer(kViewersWait, [this] {
    if (viewersKnown_) return;
    // Set before syncInset(), which returns early while the viewers are unknown.
    viewersKnown_ = true;
    syncInset(0);
    host_.changed();
  });
}

void PhoneKeyboard::viewersTold() {
  if (viewersKnown_) return;
  viewersKnown_ = true;
  viewersTimer_.cancel();
  syncInset(0);
}

bool PhoneKeyboard::shared() const {
  return host_.linked() && host_.viewerCount().value_or(1) > 1;
}

bool PhoneKeyboard::syncInset(double fraction, bool animating) {
  if (!host_.shown() || !host_.linked() || !host_.negotiated() || !viewersKnown_) return false;
  fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  // With 0.40 sent, 0.405 is skipped and 0.42 goes out.
  if (insetSent_ && std::abs(fraction - *insetSent_) < kInsetStep) return false;
  if (!insetSent_ && fraction == 0 && shared()) {
    // Another viewer's keyboard band is left alone.
    insetSent_ = 0.0;
    return false;
  }
  // A band in motion is not remembered either, so the caller has to offer the fraction again once
  // it rests; zero goes out at once.
  if (fraction > 0 && animating) return false;
  insetSent_ = fraction;
  host_.setInset(fraction);
  return true;
}

bool PhoneKeyboard::keyboardAnimating(double viewInset) {
  const bool moving = std::abs(viewInset - lastViewInset_) > kViewInsetMoving;
  lastViewInset_ = viewInset;
  return moving;
}

void PhoneKeyboard::closing() {
  viewersTimer_.cancel();
  if (host_.linked() && insetSent_ && *insetSent_ > 0 && !shared()) host_.setInset(0);
}

void PhoneKeyboard::putAway() {
  putAway_ = true;
  if (host_.linked()) host_.dismissIme();
  host_.changed();
}

}  // namespace zelvo::viewer
