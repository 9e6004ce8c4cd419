#include "core/desktop/launch_links.h"

#include <exception>

#include "core/util/async/spawn.h"

namespace zelvo {
namespace {

// Sent without reading the answer: whatever the app does with the link is its own business.
Task<void> pushLink(Task<nlohmann::json> call) {
  try {
    co_await std::move(call);
  } catch (const std::exception&) {
  }
}

}  // namespace

LaunchLinks::LaunchLinks(MethodChannels& channels)
    : channels_(channels),
      initialLink_(channels.serveSync(kChannel, "initialLink",
                                      [this](const nlohmann::json&) { return answerInitialLink(); })) {}

void LaunchLinks::receive(std::string link) {
  if (!asked_) {
    pending_ = std::move(link);
    return;
  }
  spawn("links", "onLink", pushLink(channels_.invoke(kChannel, "onLink", std::move(link))));
}

nlohmann::json LaunchLinks::answerInitialLink() {
  asked_ = true;
  if (!pending_) return nullptr;
  nlohmann::json answer = std::move(*pending_);
  pending_.reset();
  return answer;
}

}  // namespace zelvo
