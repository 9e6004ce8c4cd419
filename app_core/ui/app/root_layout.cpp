#include "ui/app/root_layout.h"

#include "core/state/app_state.h"
#include "ui/runtime/selectable_window.h"
#include "ui/screens/gates/gates.h"

namespace zelvo::ui {

RootLayout::RootLayout(AppState& state) {
  set_name("root-layout");
  set_visible_window(false);
  // The gates stand between the layer and the navigator; the layer owns them.
  overlay_.add(selectableWindow(*Gtk::manage(new GateStack(navigator_))));
  add(overlay_);
  scope_ = std::make_unique<AppScope>(*this, state);
  show_all();
}

RootLayout::~RootLayout() { scope_.reset(); }

}  // namespace zelvo::ui
