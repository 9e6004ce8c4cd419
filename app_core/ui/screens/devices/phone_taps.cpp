/*
 * Turns a click on a phone into one outcome: the shell opening it, a pushed page, a hold toast or
 * the open action. deviceTileTap tries the shell first and falls back to deviceTap, which looks
 * the phone up, gets a step from the core tap rules and carries it out. Both reach the app state
 * through the context widget and do nothing without it.
 */
#include "ui/screens/devices/phone_taps.h"

#include <gtkmm/widget.h>

#include "core/devices/phone_taps.h"
#include "core/state/app_state.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/shell/app_shell.h"

namespace zelvo::ui {
namespace {

void pushPage(Gtk::Widget& context, PageKey key, const std::string& id) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) return;
  navigator->push(std::make_unique<PageRoute>(Pages::build(key, {.phoneId = id, .from = &context})));
}

}  // namespace

void deviceTileTap(Gtk::Widget& context, const std::string& id) {
  AppState* state = AppScope::read(context);
  if (!state || !state->phones().deviceOrNull(id)) return;
  // Inside the shell its own version of the rules opens the phone in the pane.
  if (AppShell* shell = AppShell::of(context)) {
    shell->openDevice(id);
    return;
  }
  deviceTap(context, id);
}

void showPhonePage(Gtk::Widget& context, const std::string& id) { deviceTileTap(context, id); }

void deviceTap(Gtk::Widget& context, const std::string& id) {
  AppState* state = AppScope::read(context);
  if (!state) return;
  PhonesStore& phones = state->phones();
  const models::CloudPhone* phone = phones.deviceOrNull(id);
  // An id with no record leaves phone null; the short circuit then gives false without
  // dereferencing it.
  const bool settled = phone && phones.phoneSettled(*phone);
  switch (devices::tapStepFor(phone, settled, state->clock().now())) {
    case devices::TapStep::nothing:
      return;
    case devices::TapStep::holdFresh:
      holdForFresh(context, phone);
      return;
    case devices::TapStep::holdSetup:
      holdForSetup(context, phone);
      return;
    case devices::TapStep::phonePage:
      pushPage(context, PageKey::deviceDetail, id);
      return;
    case devices::TapStep::renewPage:
      pushPage(context, PageKey::renew, id);
      return;
    // Dereferences phone, so tapStepFor may choose this step only for a phone that was found.
    case devices::TapStep::sayWhy:
      holdForSuspension(context, *state, *phone);
      return;
    case devices::TapStep::open:
      // Only this step marks the phone used; toasts and pushed pages return before it.
      phones.markUsed(id);
      Pages::run(ActionKey::openPhone, {.phoneId = id, .from = &context});
      return;
  }
}

void definePhoneTaps() {
  // This entry skips the shell, while showPhonePage below tries it first.
  Pages::define(ActionKey::deviceTap, [](const PageArgs& args) {
    if (args.from) deviceTap(*args.from, args.phoneId);
  });
  Pages::define(ActionKey::showPhonePage, [](const PageArgs& args) {
    if (args.from) showPhonePage(*args.from, args.phoneId);
  });
}

}  // namespace zelvo::ui
