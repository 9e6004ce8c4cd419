#pragma once

#include <gtkmm/eventbox.h>

#include <memory>

#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class GateStack;

// The window's page layout: the pop-up layer (toasts, menus, hover rings) over the root page navigator, whose plain
// text can be selected with the pointer, with `AppScope` over the one AppState above both and `ClockScope` over its
// clock. The gates stand between the layer and the navigator; the app's keyboard shortcuts are the shell's (it holds
// the one handler).
class RootLayout : public Gtk::EventBox {
 public:
  explicit RootLayout(AppState& state);
  ~RootLayout() override;

  OverlayHost& overlay() { return overlay_; }
  Navigator& navigator() { return navigator_; }

 private:
  OverlayHost overlay_;
  Navigator navigator_;
  // Goes before the navigator it holds.
  std::unique_ptr<GateStack> gates_;
  std::unique_ptr<AppScope> scope_;
  std::unique_ptr<ClockScope> clockScope_;
};

}  // namespace zelvo::ui
