#include "ui/app/push_routes.h"

#include <gtkmm/widget.h>

#include "ui/runtime/route.h"

namespace zelvo::ui {
namespace {

// Watches the new route until it is in or leaves, then takes the replaced one out. Kept alive by its own slots,
// which it disconnects when done.
struct ReplaceWatch : std::enable_shared_from_this<ReplaceWatch> {
  Navigator* oldNavigator = nullptr;
  navigation::RouteId oldId{};
  Route* old = nullptr;
  ScopedConnection shown;
  ScopedConnection events;

  void watch(Navigator& navigator, Route& fresh) {
    auto self = shared_from_this();
    shown = fresh.onShown([self] { self->finish(); });
    events = navigator.observe([self, &fresh](const RouteEvent& event) {
      const bool leaving =
          event.change == navigation::StackChange::popped || event.change == navigation::StackChange::removed;
      if (leaving && event.route == &fresh) self->finish();
    });
  }
  void finish() {
    auto keep = shared_from_this();
    shown.disconnect();
    events.disconnect();
    // Still in its navigator's stack: the route object still lives there.
    if (oldNavigator && oldNavigator->stack().contains(oldId)) oldNavigator->remove(*old);
    oldNavigator = nullptr;
  }
};

}  // namespace

void replaceWhenShown(Navigator& navigator, Route& fresh, Route* replacing) {
  if (!replacing || !replacing->isActive() || replacing == &fresh) return;
  auto watch = std::make_shared<ReplaceWatch>();
  watch->oldNavigator = replacing->navigator();
  watch->oldId = *replacing->id();
  watch->old = replacing;
  watch->watch(navigator, fresh);
  if (fresh.isShown()) watch->finish();
}

void fadeReplace(Route& old, std::unique_ptr<Gtk::Widget> page, std::chrono::milliseconds duration) {
  Navigator* navigator = old.navigator();
  if (!navigator || !old.isActive()) return;
  auto route = std::make_unique<PageRoute>(std::move(page), duration, duration);
  Route& fresh = *route;
  navigator->push(std::move(route));
  replaceWhenShown(*navigator, fresh, &old);
}

}  // namespace zelvo::ui
