/*
 * Pairs a checkout page in pane_ with the phone list beside it, so the checkout can move to
 * another phone. holdCheckoutSeat checks the page's place, then holdSeat records the seat, swaps
 * the sidebar and binds Escape; switchCheckout builds the page for another phone. seatLeft and
 * seatCovered lead to releaseSeat, which puts back what stood before. These steps share seat_,
 * swapBeforeSeat_ and navigation_->swap, which have to stay in step.
 */
#include <glibmm/main.h>

#include "core/platform/web_address.h"
#include "core/shell/shell_tab.h"
#include "core/shell/shortcut_bus.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/shell/app_shell.h"

namespace zelvo::ui {

using shell::ShellTab;

bool AppShell::checkoutPhonesBeside(const Gtk::Widget& context) {
  AppShell* shell = of(context);
  return shell && shell->canSwapSidebar() && shell->pane_ && Navigator::of(context) == shell->pane_.get();
}

void AppShell::holdCheckoutSeat(Gtk::Widget& context, CheckoutKind kind, const std::string& deviceId) {
  if (!checkoutPhonesBeside(context)) return;
  Route* route = Navigator::routeOf(context);
  if (!route || !route->isActive() || route->navigator() != of(context)->pane_.get()) return;
  of(context)->holdSeat(*route, kind, deviceId);
}

void AppShell::holdSeat(Route& route, CheckoutKind kind, const std::string& deviceId) {
  // Only the first hold saves the old swap value. After switchCheckout seat_ is still set, so a
  // hold by the new page skips this; saving again would store kSwapCheckoutSeat itself and lose
  // the value to restore.
  if (!seat_) {
    // The phone list takes the place of what stood beside the sidebar; that comes back when the seat goes.
    const auto before = navigation_->swap.value();
    if (before && *before >= 0) WebAddress::uncover();
    swapBeforeSeat_ = before;
    navigation_->swap.set(shell::kSwapCheckoutSeat);
  }
  seat_ = Seat{deviceId, kind, &route, route.id()};
  updateSidebar();
  shell::ShortcutBus::app().publish(&seat_, {{shell::activator({.key = shell::keys::escape}),
                                               [this] {
                                                 if (seatActive() && pane_->current() == seat_->route) {
                                                   pane_->maybePop();
                                                 }
                                               }}});
}

bool AppShell::seatActive() const {
  // The route is looked up in the stack by id, so the stored pointer is not followed to learn
  // whether the page still stands.
  return seat_ && seat_->route && seat_->routeId && pane_ && pane_->stack().contains(*seat_->routeId);
}

std::optional<std::string> AppShell::seatPhone() const {
  if (seat_) return seat_->deviceId;
  return std::nullopt;
}

std::optional<AppShell::CheckoutKind> AppShell::seatKind() const {
  if (seat_) return seat_->kind;
  return std::nullopt;
}

void AppShell::switchCheckout(const std::string& deviceId) {
  if (!seat_ || !pane_ || !seat_->route || deviceId == seat_->deviceId || !seatActive()) return;
  Route* old = seat_->route;
  const CheckoutKind kind = seat_->kind;
  auto page = Pages::build(kind == CheckoutKind::upgrade ? PageKey::upgrade : PageKey::renew,
                           {.phoneId = deviceId, .from = this});
  // With a null route, seatLeft and seatCovered ignore the old page as it goes, and seatActive is
  // false until holdSeat names a new route.
  seat_ = Seat{deviceId, kind, nullptr, std::nullopt};
  navigation_->phonePageOpened(deviceId);
  updateSidebar();
  auto route = std::make_unique<PageRoute>(std::move(page));
  if (pane_->current() == old) {
    Route& fresh = *route;
    pane_->push<bool>(std::move(route), [this, deviceId, alive = std::weak_ptr<bool>(alive_)](std::optional<bool>) {
      if (!alive.expired()) navigation_->phonePageClosed(deviceId);
    });
    replaceWhenShown(*pane_, fresh, old);
  } else {
    pane_->replace(*old, std::move(route));
  }
}

void AppShell::releaseSeat() {
  if (!seat_) return;
  seat_.reset();
  shell::ShortcutBus::app().withdraw(&seat_);
  const auto kept = swapBeforeSeat_;
  swapBeforeSeat_.reset();
  // If something else has changed the swap since, that choice stays and the saved one is dropped.
  if (navigation_->swap.value() != shell::kSwapCheckoutSeat) return;
  navigation_->swap.set(kept);
  if (kept && *kept >= 0) WebAddress::cover("/" + ShellTab::slug(*kept), std::string(ShellTab::title(*kept)));
}

void AppShell::seatLeft(Route* route) {
  if (!seat_ || seat_->route != route) return;
  queueAfterFrame([this, route] {
    // Checked again after the frame: a switch to another phone in between keeps the seat.
    if (seat_ && seat_->route == route) releaseSeat();
  });
}

void AppShell::seatCovered(Route* route) {
  // Only another PageRoute counts as covering; other kinds of route leave the seat held.
  if (!seat_ || !seat_->route || !route || route == seat_->route || !dynamic_cast<PageRoute*>(route)) return;
  Route* held = seat_->route;
  queueAfterFrame([this, held] {
    if (seat_ && seat_->route == held) releaseSeat();
  });
}

}  // namespace zelvo::ui
