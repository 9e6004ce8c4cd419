/*
 * Sends window requests over the method channel: the public methods pack their arguments as JSON
 * and hand them to call(), which awaits the answer and drops failures. Only a cancellation gets
 * through to the caller.
 */
#include "core/desktop/window_channel.h"

#include <exception>

#include "core/util/async/cancellation.h"

namespace zelvo {
namespace {

// The arguments are taken by value because the coroutine may outlive the caller's expression. The
// method name and the channels are not copied, so both must last until the task ends.
Task<void> call(MethodChannels& channels, const char* method, nlohmann::json arguments = nullptr) {
  try {
    co_await channels.invoke(WindowChannel::kChannel, method, std::move(arguments));
  } catch (const Cancelled&) {
    throw;  // the caller's own cancellation is not a failure of the window
  } catch (const std::exception&) {
    // The runner may not serve the method on this desktop; the window simply stays as it is.
  }
}

}  // namespace

Task<void> WindowChannel::activate(MethodChannels& channels) { return call(channels, "activate"); }

Task<void> WindowChannel::show(MethodChannels& channels) { return call(channels, "show"); }

Task<void> WindowChannel::setTitle(std::string title, MethodChannels& channels) {
  return call(channels, "setTitle", {{"title", std::move(title)}});
}

Task<void> WindowChannel::setSize(int width, int height, std::optional<int> minWidth, std::optional<int> minHeight,
                                  MethodChannels& channels) {
  nlohmann::json arguments = {{"width", width}, {"height", height}};
  // An unset minimum is left out of the map rather than sent as null.
  if (minWidth) arguments["minWidth"] = *minWidth;
  if (minHeight) arguments["minHeight"] = *minHeight;
  return call(channels, "setSize", std::move(arguments));
}

Task<void> WindowChannel::lockAspect(double ratio, double extraWidth, double extraHeight, MethodChannels& channels) {
  return call(channels, "lockAspect", {{"ratio", ratio}, {"extraWidth", extraWidth}, {"extraHeight", extraHeight}});
}

Task<void> WindowChannel::resizeBy(int width, MethodChannels& channels) {
  return call(channels, "resizeBy", {{"width", width}, {"height", 0}});
}

Task<void> WindowChannel::cascade(int step, MethodChannels& channels) {
  return call(channels, "cascade", {{"step", step}});
}

}  // namespace zelvo
