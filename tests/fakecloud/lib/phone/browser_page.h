#pragma once

// A page of Debian's headless Chromium, as a WebRTC peer of another stack than ours: the phone that answers through
// the gateway's relay (pages/phone.html) or a browser viewer (pages/viewer.html). Chromium runs in a process group
// of its own with a throw-away profile; no name resolves but 127.0.0.1, and the relay passes on only candidates of
// loopback or of the private test network, so nothing leaves the machine.

#include <gio/gio.h>

#include <optional>
#include <string>

#include "phone/glib_handles.h"

namespace zelvo::fakecloud {

class BrowserPage {
 public:
  // The browser program, none when it is not installed.
  static std::optional<std::string> browserPath();
  // "file://…/pages/<name>" of this source tree.
  static std::string pageUrl(const std::string& name);

  // Starts the browser on `url`; throws when it cannot start.
  explicit BrowserPage(const std::string& url);
  // Ends the browser's process group and removes its profile.
  ~BrowserPage();
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  bool isRunning() const;
  // The browser's own output so far (its errors), for a failure message.
  std::string output() const;

 private:
  std::string profile_;
  std::string outputFile_;
  GPtr<GSubprocess> process_;
  int group_ = 0;
};

}  // namespace zelvo::fakecloud
