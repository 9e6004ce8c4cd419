#pragma once

#include <optional>

#include "core/util/event_stream.h"

namespace zelvo {

// Where the app stands with the user: in front and focused, shown without focus, or out of sight.
enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

// The window's focus and visibility as the app's lifecycle: resumed when it has focus, inactive when it is shown
// without focus, hidden when it is not shown (minimised or withdrawn).
AppLifecycle lifecycleOf(bool shown, bool focused);

// The lifecycle of the main window, fed by the window and heard by whoever needs it (the root view's renewal and
// foreground list, the phone warm-ups). Unknown until the window first reports. Main thread only.
class AppLifecycleSource {
 public:
  const std::optional<AppLifecycle>& state() const { return state_; }
  EventStream<AppLifecycle>& changes() { return changes_; }

  // Emits only when the state changes.
  void set(AppLifecycle state);
  void windowChanged(bool shown, bool focused) { set(lifecycleOf(shown, focused)); }

 private:
  std::optional<AppLifecycle> state_;
  EventStream<AppLifecycle> changes_;
};

}  // namespace zelvo
