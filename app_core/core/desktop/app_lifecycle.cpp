/*
 * Maps window visibility and focus to a lifecycle state, stored before it is emitted so listeners
 * read the new value.
 */
#include "core/desktop/app_lifecycle.h"

namespace zelvo {

AppLifecycle lifecycleOf(bool shown, bool focused) {
  if (!shown) return AppLifecycle::hidden;
  return focused ? AppLifecycle::resumed : AppLifecycle::inactive;
}

void AppLifecycleSource::set(AppLifecycle state) {
  if (state_ == state) return;
  state_ = state;
  changes_.emit(state);
}

}  // namespace zelvo
