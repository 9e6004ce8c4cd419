/*
 * Turns the entries of a phone into a menu, shows it and carries out the step picked.
 * `showDeviceMenu` copies the phone, waits for the menu and gives the choice to `runPhoneStep`,
 * which starts some steps itself and sends the others to the page table. The ring's buttons end in
 * `runPhoneStep` as well, after looking the phone up again, and their "more" step leads back to
 * `showDeviceMenu`.
 */
#include "ui/screens/devices/phone_menu.h"

#include "core/state/app_state.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/duo_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/devices/group_menus.h"
#include "ui/screens/devices/phone_list_of.h"
#include "ui/screens/devices/phone_list_seams.h"

namespace zelvo::ui {

using devices::PhoneMenuStep;
using models::CloudPhone;

namespace {

constexpr double kPhoneMenuWidth = 300;

// Quick entries keep their own icon, while list rows take the duo variant where there is one. A
// reason is passed on only for a disabled entry.
AppMenuEntry<PhoneMenuStep> toMenuEntry(const devices::PhoneMenuEntry& entry, bool quick) {
  const IconSpec* icon = entry.icon;
  if (!quick && icon) {
    if (const IconSpec* duo = DuoIcons::forRow(*icon)) icon = duo;
  }
  return {.label = entry.label,
          .value = entry.step,
          .icon = icon,
          .destructive = entry.destructive,
          .enabled = entry.enabled,
          .reason = entry.enabled ? std::nullopt : entry.reason,
          .shortName = entry.shortName};
}

// Without a point: the context's top-left corner, else the window's origin.
std::pair<double, double> menuPlace(Gtk::Widget& context, std::optional<std::pair<double, double>> at) {
  if (at) return *at;
  if (const auto box = detail::globalBox(context)) return {box->x, box->y};
  if (Gtk::Widget* top = context.get_toplevel(); top && top->get_window()) {
    int x = 0, y = 0;
    top->get_window()->get_origin(x, y);
    return {double(x), double(y)};
  }
  return {0, 0};
}

// Maps the steps that are plain pages. A step without a case both here and in `runPhoneStep` falls
// through to `deviceTap`, the same action as `open`.
ActionKey pageActionOf(PhoneMenuStep step) {
  switch (step) {
    case PhoneMenuStep::files: return ActionKey::openFiles;
    case PhoneMenuStep::rename: return ActionKey::showRenameDeviceSheet;
    case PhoneMenuStep::settings: return ActionKey::showDeviceSettings;
    case PhoneMenuStep::renew: return ActionKey::showRenewPage;
    case PhoneMenuStep::sharing: return ActionKey::showSharing;
    case PhoneMenuStep::transfer: return ActionKey::showTransferSheet;
    case PhoneMenuStep::reportProblem: return ActionKey::reportDeviceProblem;
    case PhoneMenuStep::resetAndDelete: return ActionKey::showDangerZone;
    default: return ActionKey::deviceTap;
  }
}

}  // namespace

devices::PhoneMenuFacts phoneMenuFacts(AppState& state, const std::string& phoneId) {
  const PhonesStore& phones = state.phones();
  // Two separate facts: whether the store supports the lock at all, and whether this one phone is
  // listed as not supporting it.
  return {.lockOffered = phones.lockSupported(),
          .lockUnavailable = phones.lockUnsupportedDevices().contains(phoneId),
          .sharingAvailable = sharingAvailable(state)};
}

PhoneMenuContent phoneMenuContent(Gtk::Widget& context, const CloudPhone& phone,
                                  const devices::PhoneMenuFacts& facts) {
  const Instant now = clockOf(context).now();
  const auto entries = devices::phoneMenuEntries(phone, facts, now);
  PhoneMenuContent content;
  content.rows.push_back({.label = devices::phoneMenuTitle(phone, now), .enabled = false});
  // The flag makes "Groups" appear once. Files, Rename, Delete become Files, Groups, Rename,
  // Delete; a lone destructive entry comes after Groups. With quick entries alone, no Groups row
  // is added.
  bool groupsPlaced = false;
  for (const auto& entry : entries) {
    if (entry.quick) {
      content.quick.push_back(toMenuEntry(entry, true));
      continue;
    }
    // Groups come after the first list entry (Files), or first when that one is destructive.
    if (!groupsPlaced && entry.destructive) {
      content.rows.push_back({.label = "Groups", .icon = &icons::folder, .submenu = GroupsSubmenu({phone.id}, context)});
      groupsPlaced = true;
    }
    content.rows.push_back(toMenuEntry(entry, false));
    if (!groupsPlaced) {
      content.rows.push_back({.label = "Groups", .icon = &icons::folder, .submenu = GroupsSubmenu({phone.id}, context)});
      groupsPlaced = true;
    }
  }
  return content;
}

// The id and the point are taken by value because the coroutine goes on after its caller has
// returned. `context` is a reference and gets no such protection, hence the watch below.
Task<void> showDeviceMenu(Gtk::Widget& context, std::string phoneId, std::optional<std::pair<double, double>> at) {
  AppState* state = AppScope::read(context);
  const CloudPhone* found = state ? state->phones().deviceOrNull(phoneId) : nullptr;
  if (!found || holdForFresh(context, found)) co_return;
  // The menu is a snapshot: later changes of the phone do not reach it.
  const CloudPhone phone = *found;
  PhoneMenuContent content = phoneMenuContent(context, phone, phoneMenuFacts(*state, phoneId));
  HoverRing::closeOpen();
  const auto [x, y] = menuPlace(context, at);
  // Has to be set up before the wait, while `context` is certain to exist.
  const WidgetWatch watch(&context);
  AppMenuOptions<PhoneMenuStep> options{.quick = std::move(content.quick), .width = kPhoneMenuWidth};
  auto asked = askAppMenu<PhoneMenuStep>(context, x, y, std::move(content.rows), std::move(options));
  const std::optional<PhoneMenuStep> step = co_await asked;
  // The widget may have gone while the menu was open, so from here on only the watched pointer is
  // used, not `context`. The step is dropped when the widget is no longer shown or nothing was
  // picked.
  Gtk::Widget* still = watch.shown();
  if (!step || !still) co_return;
  runPhoneStep(*still, *step, phone);
}

// Carries out one step for the phone as the caller passed it. `from` matters to the `more` step
// alone, as the place for the menu; without an app state nothing happens.
void runPhoneStep(Gtk::Widget& context, PhoneMenuStep step, const CloudPhone& phone,
                  std::optional<std::pair<double, double>> from) {
  AppState* state = AppScope::read(context);
  if (!state) return;
  // The tasks run under the state's scope, not under the widget that started them.
  const CancellationToken token = state->scope().token();
  switch (step) {
    case PhoneMenuStep::open:
      Pages::run(ActionKey::deviceTap, {.phoneId = phone.id, .from = &context});
      return;
    case PhoneMenuStep::restart:
      spawn("phone menu", "restart", confirmRestart(context, *state, phone), token);
      return;
    case PhoneMenuStep::powerOff:
      spawn("phone menu", "power off", confirmPowerOff(context, *state, phone), token);
      return;
    case PhoneMenuStep::start:
      startPhone(context, *state, phone);
      return;
    case PhoneMenuStep::lock:
      spawn("phone menu", "lock", lockPhone(context, *state, phone), token);
      return;
    case PhoneMenuStep::leave:
      spawn("phone menu", "leave", leaveSharedDevice(context, phone.id), token);
      return;
    case PhoneMenuStep::more:
      spawn("phone menu", "menu", showDeviceMenu(context, phone.id, from), token);
      return;
    default:
      Pages::run(pageActionOf(step), {.phoneId = phone.id, .from = &context});
      return;
  }
}

// Builds the ring's actions for a phone. An unknown phone is passed on as null, and the entries
// are still asked for.
std::vector<RingAction> deviceRingActions(Gtk::Widget& context, const std::string& phoneId) {
  AppState* state = AppScope::read(context);
  const CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId) : nullptr;
  const auto list = phoneListOf(context);
  // Counts as settled only if the phone and its list are both found and the list says so; a
  // missing list means not settled.
  const bool settled = phone && list && list->phoneSettled(*phone);
  std::vector<RingAction> actions;
  for (const auto& entry : devices::phoneRingEntries(phone, settled)) {
    RingAction action{.label = entry.label, .icon = entry.icon};
    // An inactive entry is still added, but without a press handler.
    if (entry.active) {
      const PhoneMenuStep step = entry.step;
      Gtk::Widget* where = &context;
      // Captures the id, not the phone, so a press acts on the phone as it is then and does
      // nothing if it has gone. `where` is a plain pointer, so the action must not be pressed
      // after the widget is destroyed.
      action.onPressed = [where, step, phoneId](const Gdk::Rectangle& rect) {
        AppState* now = AppScope::read(*where);
        const CloudPhone* current = now ? now->phones().deviceOrNull(phoneId) : nullptr;
        if (!current) return;
        // "More" opens the menu under the pressed button, or at the context without one.
        std::optional<std::pair<double, double>> at;
        // An empty rectangle stands for no button. One at (200, 100) sized 36 × 36 puts the menu
        // at (200, 100 + 36 + 4) = (200, 140).
        if (rect.get_width() > 0 || rect.get_height() > 0) {
          at = std::pair{double(rect.get_x()), double(rect.get_y() + rect.get_height() + 4)};
        }
        runPhoneStep(*where, step, *current, at);
      };
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

}  // namespace zelvo::ui
