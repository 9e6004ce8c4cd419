#pragma once

#include <optional>
#include <string>

#include "core/util/method_channel.h"

namespace zelvo {

// The runner's side of "cloudphone/links": a launch link waits until the app asks "initialLink" (the newest one
// wins); once the app has asked, every new link is pushed to it with "onLink" at once and nothing is kept.
class LaunchLinks {
 public:
  static constexpr const char* kChannel = "cloudphone/links";

  explicit LaunchLinks(MethodChannels& channels = methodChannels());
  LaunchLinks(const LaunchLinks&) = delete;
  LaunchLinks& operator=(const LaunchLinks&) = delete;

  // A link from this process's launch or from a later launch handed over to it.
  void receive(std::string link);

  const std::optional<std::string>& pending() const { return pending_; }
  bool initialLinkAsked() const { return asked_; }

 private:
  nlohmann::json answerInitialLink();

  MethodChannels& channels_;
  std::optional<std::string> pending_;
  bool asked_ = false;
  MethodRegistration initialLink_;
};

}  // namespace zelvo
