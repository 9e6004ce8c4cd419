/*
 * Puts the gates over the navigator and the overlay over the gates, then hangs both scopes on this
 * widget; teardown drops the scopes first, the clock's before the app's, and then empties the
 * overlay.
 */
#include "ui/app/root_layout.h"

#include "core/state/app_state.h"
#include "ui/runtime/selectable_window.h"
#include "ui/screens/gates/gates.h"

namespace zelvo::ui {

RootLayout::RootLayout(AppState& state) {
  set_name("root-layout");
  set_visible_window(false);
  gates_ = std::make_unique<GateStack>(navigator_);
  overlay_.add(selectableWindow(*gates_));
  add(overlay_);
  scope_ = std::make_unique<AppScope>(*this, state);
  clockScope_ = std::make_unique<ClockScope>(*this, &state.clock());
  show_all();
}

RootLayout::~RootLayout() {
  clockScope_.reset();
  scope_.reset();
  overlay_.remove();
}

}  // namespace zelvo::ui
