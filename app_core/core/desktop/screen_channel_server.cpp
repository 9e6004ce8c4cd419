/*
 * Answers the window calls of the channel by passing them to a ScreenWindow. The constructor
 * registers the handlers, which capture `this`, so the object must stay at one address while they
 * are registered. Beyond the registrations the only state is the idle cookie, which pairs each
 * inhibition with its release.
 */
#include "core/desktop/screen_channel_server.h"

#include <string>

namespace zelvo {
namespace {

// "on" is true only when the arguments are a map whose "on" is the boolean true.
bool onFlag(const nlohmann::json& arguments) {
  if (!arguments.is_object()) return false;
  const auto on = arguments.find("on");
  // The type is tested before the read, so 1 or "true" counts as off instead of throwing.
  return on != arguments.end() && on->is_boolean() && on->get<bool>();
}

}  // namespace

ScreenChannelServer::ScreenChannelServer(ScreenWindow& window, MethodChannels& channels) : window_(window) {
  serve(channels, "setTitle", [this](const nlohmann::json& arguments) -> nlohmann::json {
    if (arguments.is_object()) {
      const auto title = arguments.find("title");
      if (title != arguments.end() && title->is_string()) window_.setTitle(title->get<std::string>());
    }
    return nullptr;
  });
  const auto present = [this](const nlohmann::json&) -> nlohmann::json {
    window_.present();
    return nullptr;
  };
  serve(channels, "activate", present);
  serve(channels, "show", present);
  serve(channels, "fullscreen", [this](const nlohmann::json& arguments) -> nlohmann::json {
    window_.setFullscreen(onFlag(arguments));
    // Answers true for leaving full screen as well: it means the call was served, not that the
    // window is full screen.
    return true;
  });
  serve(channels, "keepAwake", [this](const nlohmann::json& arguments) -> nlohmann::json {
    keepAwake(onFlag(arguments));
    return nullptr;
  });
  serve(channels, "isMaximized", [this](const nlohmann::json&) -> nlohmann::json {
    return window_.hasNativeWindow() && window_.isMaximized();
  });
  serve(channels, "toggleMaximize", [this](const nlohmann::json&) -> nlohmann::json { return toggleMaximize(); });
  serve(channels, "minimize", [this](const nlohmann::json&) -> nlohmann::json {
    window_.minimize();
    return nullptr;
  });
  serve(channels, "close", [this](const nlohmann::json&) -> nlohmann::json {
    window_.close();
    return nullptr;
  });
}

void ScreenChannelServer::serve(MethodChannels& channels, const char* method, MethodChannels::SyncHandler handler) {
  registrations_.push_back(channels.serveSync(kChannel, method, std::move(handler)));
}

void ScreenChannelServer::keepAwake(bool on) {
  // Repeated requests hold one inhibition, so on, on, off releases it. A refusal leaves the cookie
  // at 0, and the next "on" tries again.
  if (on && idleCookie_ == 0) {
    idleCookie_ = window_.inhibitIdle(kKeepAwakeReason);
  } else if (!on && idleCookie_ != 0) {
    window_.uninhibitIdle(idleCookie_);
    idleCookie_ = 0;
  }
}

bool ScreenChannelServer::toggleMaximize() {
  if (window_.hasNativeWindow() && window_.isMaximized()) {
    window_.unmaximize();
    return false;
  }
  window_.maximize();
  // The answer is the state just asked for; it is not read back from the window.
  return true;
}

}  // namespace zelvo
