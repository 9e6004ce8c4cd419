/*
 * Decides when to ask for the phone's clipboard and whether an answer may reach this computer's.
 * Nothing is read until firstPicture() has run, and newAttempt() closes that gate again. Each
 * request raises a pending count that answers and refusals lower, and only the answer bringing it
 * to zero takes the reason of the current read. Accepted text goes through toHost(), whose result
 * arrives later by callback. The last phone text remembered is the measure of what is new.
 */
#include "core/input/clipboard_machine.h"

#include <algorithm>
#include <utility>

#include "core/util/debug_log.h"

namespace zelvo::input {

namespace {

constexpr std::size_t kSentKept = 20;

}  // namespace

ClipboardMachine::ClipboardMachine(ClipboardHost host, Clock& clock) : host_(std::move(host)), clock_(clock) {}

void ClipboardMachine::firstPicture() {
  baselineRead_ = true;
  read(ClipRead::baseline);
}

// The remembered phone text and the time of the last leaving read survive a new attempt.
void ClipboardMachine::newAttempt() {
  baselineRead_ = false;
  clipRead_.reset();
  pending_ = 0;
  copyTimer_.cancel();
  waitTimer_.cancel();
  retryTimer_.cancel();
}

void ClipboardMachine::copyFromDevice(bool cut) {
  if (!host_.requestClipboard) return;
  host_.sendKey(cut ? "277" : "278");
  copyTimer_ = clock_.startTimer(kCopyDelay, [this] {
    if (host_.shown()) read(ClipRead::copy);
  });
}

void ClipboardMachine::readOnLeaving() {
  if (!baselineRead_) return;
  const MonotonicTime now = clock_.monotonicNow();
  // Leaving at 0 s and again at 1.5 s reads once; at 2 s it may read again. The time is noted even
  // when read() then declines because another read is in progress.
  if (leavingAt_ && now - *leavingAt_ < kLeavingEvery) return;
  leavingAt_ = now;
  read(ClipRead::leaving);
}

void ClipboardMachine::read(ClipRead reason) {
  if (!baselineRead_) return;
  // A copy replaces a read in progress; the others wait for it.
  if (clipRead_ && reason != ClipRead::copy) return;
  clipRead_ = reason;
  failedOnce_ = false;
  retryTimer_.cancel();
  // A copy that replaces an unanswered read makes this 2, so the older answer can still be told
  // from the copy's own.
  ++pending_;
  if (!host_.requestClipboard()) {
    clipRead_.reset();
    pending_ = 0;
    return;
  }
  waitForAnswer();
}

void ClipboardMachine::waitForAnswer() {
  waitTimer_ = clock_.startTimer(kWait, [this] {
    // Late answers are then taken as unasked ones.
    clipRead_.reset();
    pending_ = 0;
  });
}

void ClipboardMachine::onDeviceClipboard(const std::string& text) {
  if (!host_.shown()) return;
  const bool asked = pending_ > 0;
  std::optional<ClipRead> reason;
  if (asked) {
    --pending_;
    // With 2 pending, the first answer belongs to the replaced read and is handled as a leaving
    // read; the second brings the count to 0 and takes the current reason.
    reason = pending_ == 0 ? clipRead_ : std::optional(ClipRead::leaving);
  }
  if (pending_ == 0) {
    clipRead_.reset();
    waitTimer_.cancel();
    retryTimer_.cancel();
  }
  // Done before the returns below, so baseline and unasked reports also update what later answers
  // are compared with.
  const std::optional<std::string> previous = std::exchange(lastDeviceClip_, text);
  const bool copy = reason == ClipRead::copy;
  if (reason == ClipRead::baseline) return;
  // Only the answer to a read made here may reach this computer's clipboard.
  if (!asked) return;
  // Without an earlier text nothing shows that this one is new, so only an explicit copy goes on.
  if (!previous && !copy) return;
  // A copy answered with empty or unchanged text skips this block and ends in the hint below.
  // Other reads stay silent in both cases.
  if (!text.empty() && (text != previous || !copy)) {
    if (text == previous) return;
    if (!copy && isEcho(text)) return;
    toHost(text, copy, previous);
    return;
  }
  if (copy) host_.toast("Select some text on the phone first");
}

void ClipboardMachine::onDeviceClipboardFailed(const std::string& reason) {
  debugLog("viewer[clipboard]", "read refused (" + reason + ")");
  if (pending_ > 0) --pending_;
  if (!clipRead_ || pending_ > 0) return;
  if (!failedOnce_) {
    failedOnce_ = true;
    // Restarts the wait so that it does not run out during the one-second pause before the retry.
    waitForAnswer();
    const ClipRead again = *clipRead_;
    retryTimer_ = clock_.startTimer(kRetryAfter, [this, again] {
      // The retry belongs to the read that was refused; if that has ended or changed its reason,
      // nothing is sent.
      if (!host_.shown() || clipRead_ != again) return;
      ++pending_;
      host_.requestClipboard();
      waitForAnswer();
    });
    return;
  }
  const bool copy = clipRead_ == ClipRead::copy;
  clipRead_.reset();
  waitTimer_.cancel();
  if (copy) host_.toast("Could not read the phone's clipboard. Try again.");
}

void ClipboardMachine::toHost(const std::string& text, bool copy, std::optional<std::string> previous) {
  host_.writeHost(text, [this, alive = alive_, text, copy, previous](std::optional<std::string> error) {
    // The callback holds its own share of the flag, so it can be tested after the machine is
    // destroyed, before any member is touched.
    if (!*alive) return;
    if (error) {
      debugLog("viewer[clipboard]", "could not write this clipboard (" + *error + ")");
      // Tried again the next time the phone reports the same text.
      if (lastDeviceClip_ == text) lastDeviceClip_ = previous;
      if (copy) host_.toast("Could not copy to the clipboard");
      return;
    }
    if (host_.shown() && host_.appInFront()) host_.toast(std::string(kCopiedToast));
  });
}

void ClipboardMachine::typed(const std::string& text) {
  // Only texts with a byte above 126 are kept: "hello" is not, "é" in UTF-8 is.
  if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 126; })) return;
  // Typed again, it counts as the newest.
  std::erase(sentTexts_, text);
  sentTexts_.push_back(text);
  if (sentTexts_.size() > kSentKept) sentTexts_.erase(sentTexts_.begin());
}

bool ClipboardMachine::isEcho(const std::string& text) const {
  return pastedTexts_.contains(text) || std::find(sentTexts_.begin(), sentTexts_.end(), text) != sentTexts_.end();
}

}  // namespace zelvo::input
