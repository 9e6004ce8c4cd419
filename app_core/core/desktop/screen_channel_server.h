#pragma once

#include <cstdint>
#include <vector>

#include "core/desktop/screen_window.h"
#include "core/util/method_channel.h"

namespace zelvo {

// The runner's side of "cloudphone/screen": title, raising, full screen, keeping awake and the window's maximised
// and minimised states. Arguments of the wrong shape never fail a call; methods it does not serve ("setSize",
// "lockAspect", "resizeBy", "cascade") stay unserved, so callers get "not implemented".
class ScreenChannelServer {
 public:
  static constexpr const char* kChannel = "cloudphone/screen";
  static constexpr const char* kKeepAwakeReason = "A phone is open";

  explicit ScreenChannelServer(ScreenWindow& window, MethodChannels& channels = methodChannels());
  ScreenChannelServer(const ScreenChannelServer&) = delete;
  ScreenChannelServer& operator=(const ScreenChannelServer&) = delete;

  // The idle inhibition held for an open phone; 0 = none.
  std::uint32_t idleCookie() const { return idleCookie_; }

 private:
  void serve(MethodChannels& channels, const char* method, MethodChannels::SyncHandler handler);
  void keepAwake(bool on);
  bool toggleMaximize();

  ScreenWindow& window_;
  std::uint32_t idleCookie_ = 0;
  std::vector<MethodRegistration> registrations_;
};

}  // namespace zelvo
