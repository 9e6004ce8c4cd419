#include "ui/app/root_layout.h"

#include <map>
#include <memory>

#include "core/state/app_state.h"
#include "ui/runtime/selectable_window.h"
#include "ui/screens/gates/gates.h"

namespace zelvo::ui {

namespace {

// The gates between the layer and the navigator, one stack per layout, going before the navigator they hold.
std::map<const RootLayout*, std::unique_ptr<GateStack>>& gateStacks() {
  static std::map<const RootLayout*, std::unique_ptr<GateStack>> stacks;
  return stacks;
}

}  // namespace

RootLayout::RootLayout(AppState& state) {
  set_name("root-layout");
  set_visible_window(false);
  auto gates = std::make_unique<GateStack>(navigator_);
  overlay_.add(selectableWindow(*gates));
  gateStacks()[this] = std::move(gates);
  add(overlay_);
  scope_ = std::make_unique<AppScope>(*this, state);
  show_all();
}

RootLayout::~RootLayout() {
  scope_.reset();
  overlay_.remove();
  gateStacks().erase(this);
}

}  // namespace zelvo::ui
