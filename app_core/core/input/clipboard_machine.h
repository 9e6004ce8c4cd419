#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/clock.h"

namespace zelvo::input {

// Why the phone's clipboard is being read.
enum class ClipRead { baseline, copy, leaving };

// What the clipboard machine needs of its viewer.
struct ClipboardHost {
  // Asks the gateway for the phone's clipboard; false without a gateway link.
  std::function<bool()> requestClipboard;
  // Sends the copy ("278") or cut ("277") key to the phone.
  std::function<void(const std::string& key)> sendKey;
  // Writes this computer's clipboard; the callback gets the error text, or none when written.
  std::function<void(const std::string& text, std::function<void(std::optional<std::string> error)> done)> writeHost;
  std::function<void(const std::string& text)> toast;
  // The viewer is shown (and, for the "copied" toast, the app not hidden).
  std::function<bool()> shown;
  std::function<bool()> appInFront;
};

// Carries the phone's clipboard to this computer: a baseline read at each attempt's first picture, a read after a
// copy or cut on the phone, a read when the user leaves the picture or the app, one retry after a refusal and a 4 s
// wait. Echoes of what the user typed or pasted are never brought back. This computer's clipboard is written only
// with the answer to a read this viewer made: reports nobody here asked for (another viewer of a shared phone) and
// answers after the wait only update the remembered phone clipboard. Main thread only.
class ClipboardMachine {
 public:
  static constexpr std::chrono::milliseconds kCopyDelay{350};
  static constexpr std::chrono::seconds kWait{4};
  static constexpr std::chrono::seconds kRetryAfter{1};
  static constexpr std::chrono::seconds kLeavingEvery{2};
  static constexpr std::string_view kCopiedToast = "Copied from the phone";

  ClipboardMachine(ClipboardHost host, Clock& clock);
  ~ClipboardMachine() { *alive_ = false; }
  ClipboardMachine(const ClipboardMachine&) = delete;
  ClipboardMachine& operator=(const ClipboardMachine&) = delete;

  // The first picture of an attempt: reading is allowed, and what the phone holds already is learned.
  void firstPicture();
  // A new attempt: no read in progress, nothing pending, reading not allowed until its first picture.
  void newAttempt();
  // Ctrl+C or Ctrl+X on the picture.
  void copyFromDevice(bool cut = false);
  // The pointer left the picture, or the app went to the background.
  void readOnLeaving();
  void read(ClipRead reason);
  // The gateway's events.
  void onDeviceClipboard(const std::string& text);
  void onDeviceClipboardFailed(const std::string& reason);
  // What the user put into the phone, never brought back as if copied there.
  void pasted(std::set<std::string> texts) { pastedTexts_ = std::move(texts); }
  void typed(const std::string& text);

  const std::optional<std::string>& lastDeviceClip() const { return lastDeviceClip_; }
  std::optional<ClipRead> reading() const { return clipRead_; }
  int pending() const { return pending_; }

 private:
  void waitForAnswer();
  void toHost(const std::string& text, bool copy, std::optional<std::string> previous);
  bool isEcho(const std::string& text) const;

  ClipboardHost host_;
  Clock& clock_;
  std::optional<std::string> lastDeviceClip_;
  std::optional<ClipRead> clipRead_;
  int pending_ = 0;
  bool failedOnce_ = false;
  bool baselineRead_ = false;
  std::optional<MonotonicTime> leavingAt_;
  std::set<std::string> pastedTexts_;
  std::vector<std::string> sentTexts_;
  Timer copyTimer_;
  Timer waitTimer_;
  Timer retryTimer_;
  // The host clipboard answers later; a machine gone by then hears nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvo::input
