#pragma once

#include <optional>
#include <string>

#include "core/util/async/task.h"
#include "core/util/method_channel.h"
#include "core/util/value_notifier.h"

namespace zelvo {

// The app's side of "cloudphone/screen". Every call waits for the runner's answer and swallows every failure (no
// handler, not implemented, an error): callers never see an error and nothing returns a value. The runner ignores
// the size requests (setSize, lockAspect, resizeBy, cascade) on this desktop.
class WindowChannel {
 public:
  WindowChannel() = delete;

  static constexpr const char* kChannel = "cloudphone/screen";

  // Nothing here writes it; the viewer's window shaping leaves the size alone while it is true.
  inline static ValueNotifier<bool> maximized{false};
  // Set by the viewer once the runner confirmed a full-screen change.
  inline static ValueNotifier<bool> fullscreen{false};

  static Task<void> activate(MethodChannels& channels = methodChannels());
  static Task<void> show(MethodChannels& channels = methodChannels());
  static Task<void> setTitle(std::string title, MethodChannels& channels = methodChannels());
  static Task<void> setSize(int width, int height, std::optional<int> minWidth = std::nullopt,
                            std::optional<int> minHeight = std::nullopt, MethodChannels& channels = methodChannels());
  static Task<void> lockAspect(double ratio, double extraWidth, double extraHeight,
                               MethodChannels& channels = methodChannels());
  static Task<void> resizeBy(int width, MethodChannels& channels = methodChannels());
  static Task<void> cascade(int step, MethodChannels& channels = methodChannels());
};

}  // namespace zelvo
